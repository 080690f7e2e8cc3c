/*
 * Lists the model, landscape and language names found below installDir and turns stored choices
 * into valid positions in those lists. loadContentLists drives the rest: it fills and sorts one
 * global vector after another, stops at the first that comes out empty, then corrects the indices
 * and the language in the Settings it was given. The helpers list the current directory, so each
 * caller has to enter the right folder first. A stored index means something only against the
 * sorted order, which is why every list goes through sortNames before it is used.
 */
#include "shell/ContentLists.h"

#include "host/files/Files.h"
#include "host/gfx/GfxTypes.h"
#include "shell/Globals.h"
#include "shell/Settings.h"

#include <algorithm>

namespace vx {

std::vector<std::string> modelNames;
std::vector<std::string> landscape3dNames;
std::vector<std::string> landscapePhotoNames;
std::vector<std::string> languageNames;

namespace {

// Recursive match over the whole name, not a part of it. For "*.lng" against "de.lng" the star
// first tries to cover nothing, then "d", then "de", where the remaining ".lng" fits.
bool matches(const char* pattern, const char* name)
{
    if (*pattern == 0)
        return *name == 0;
    if (*pattern == '*') {
        // The end of the name is tried too before giving up, so a trailing '*' also matches an
        // empty rest.
        for (const char* n = name;; ++n) {
            if (matches(pattern + 1, n))
                return true;
            if (*n == 0)
                return false;
        }
    }
    // Has to come before the step to name + 1, which would otherwise run past the terminator; it
    // also means '?' needs a real character.
    if (*name == 0)
        return false;
    if (*pattern != '?' && foldNameCase(*pattern) != foldNameCase(*name))
        return false;
    return matches(pattern + 1, name + 1);
}

bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// One listing of `folder` below installDir, sorted; false when the folder is
// missing or holds nothing.
bool listFolders(const std::string& folder, std::vector<std::string>& names)
{
    // Cleared before the folder is entered, so a failure leaves an empty list and not the names of
    // an earlier run.
    names.clear();
    ScopedDirectory in(installPath(folder));
    if (!in.ok())
        return false;
    names = listSubdirectories();
    sortNames(names);
    return !names.empty();
}

} // namespace

int countFiles(const std::string& pattern) { return int(listFiles(pattern, true).size()); }

std::vector<std::string> listFiles(const std::string& pattern, bool keepExtension)
{
    std::vector<std::string> names;
    for (const DirectoryEntry& e : listDirectory(".")) {
        // The pattern is tested on the full name, before any extension is cut.
        if (e.isDirectory || !matches(pattern.c_str(), e.name.c_str()))
            continue;
        std::string name = e.name;
        // Only the last dot counts: "pt.br.lng" becomes "pt.br".
        size_t dot = name.rfind('.');
        if (!keepExtension && dot != std::string::npos)
            name.erase(dot);
        names.push_back(name);
    }
    return names;
}

int countSubdirectories() { return int(listSubdirectories().size()); }

std::vector<std::string> listSubdirectories()
{
    std::vector<std::string> names;
    for (const DirectoryEntry& e : listDirectory("."))
        if (e.isDirectory && !isHidden(e.name))
            names.push_back(e.name);
    return names;
}

void sortNames(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = compareNamesIgnoringCase(a, b);
        // std::sort may reorder equal elements, so names differing only in case need this second
        // key: "Alps" comes before "alps" because 'A' is the smaller byte.
        return c != 0 ? c < 0 : a < b;
    });
}

int findString(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (compareNamesIgnoringCase(names[i], name) == 0)
            return int(i);
    return -1;
}

bool listLanguages()
{
    languageNames.clear();
    ScopedDirectory in(installPath("languages"));
    if (!in.ok())
        return false;
    languageNames = listFiles("*.lng", false);
    sortNames(languageNames);
    return !languageNames.empty();
}

// When the name is found only the index changes, and the setting keeps its own spelling. With an
// empty list the index becomes 0 and the name empty, so loadContentLists calls this only after
// listLanguages has succeeded.
void chooseLanguage(Settings& target)
{
    GeneralSettings& g = target.general;
    g.languageIndex = findString(languageNames, g.language);
    if (g.languageIndex < 0) {
        g.languageIndex = 0;
        g.language = languageNames.empty() ? std::string() : languageNames[0];
    }
}

int loadContentLists(Settings& target, const std::function<void(int textNumber)>& failurePage)
{
    // Returns to installDir before the page is shown, so failurePage runs with the usual current
    // directory. An empty function is allowed and skips the page.
    auto fail = [&](int textNumber) {
        changeDirectory(installDir);
        if (failurePage)
            failurePage(textNumber);
        return GFXERR_INVALIDCALL;
    };
    if (!listFolders("models", modelNames))
        return fail(217);
    if (!listFolders("landscapes/3d", landscape3dNames))
        return fail(218);
    if (!listFolders("landscapes/photo", landscapePhotoNames))
        return fail(219);

    const int models = int(modelNames.size());
    const int landscapes = int(landscape3dNames.size());
    // All three lists are known to be non-empty here, so 0 is a valid replacement. With 5 models
    // the indices 0 to 4 stay, while 5 or -1 becomes 0.
    for (int* choice : {&target.singlePilot.aircraft, &target.twoPilot.aircraft1, &target.twoPilot.aircraft2})
        if (*choice < 0 || *choice >= models)
            *choice = 0;
    // Each kind against its own list: "Photo" says which one the index selects.
    const int photos = int(landscapePhotoNames.size());
    auto checkLandscape = [&](int& choice, bool photo) {
        if (choice < 0 || choice >= (photo ? photos : landscapes))
            choice = 0;
    };
    checkLandscape(target.singlePilot.landscape, target.singlePilot.photo);
    checkLandscape(target.twoPilot.landscape, target.twoPilot.photo);

    // Comes after the index checks, so a failure at this point still leaves the corrected aircraft
    // and landscape choices in target.
    if (!listLanguages())
        return fail(220);
    chooseLanguage(target);
    changeDirectory(installDir);
    return 0;
}

void releaseContentLists()
{
    modelNames.clear();
    landscape3dNames.clear();
    landscapePhotoNames.clear();
    languageNames.clear();
}

} // namespace vx
