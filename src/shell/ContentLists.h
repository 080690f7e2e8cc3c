#pragma once
// The content found by folder below installDir: model folders, landscape
// folders and language files, listed once at start and sorted, so that the
// settings can store a choice as its position in a list.

#include "host/files/Files.h"

#include <functional>
#include <string>
#include <vector>

namespace vx {

class Settings;

extern std::vector<std::string> modelNames;          // models/*/
extern std::vector<std::string> landscape3dNames;    // landscapes/3d/*/
extern std::vector<std::string> landscapePhotoNames; // landscapes/photo/*/
extern std::vector<std::string> languageNames;       // languages/*.lng without ".lng"

// ---- Directory helpers (on the current directory) -------------------------

// Files (not folders) whose names match `pattern` ('*' and '?', case ignored).
int countFiles(const std::string& pattern);
// Their names in directory order; without `keepExtension` a name with a dot
// is cut before its last dot.
std::vector<std::string> listFiles(const std::string& pattern, bool keepExtension);
// Sub-folders other than "." and "..". Hidden folders (a leading dot) are
// not content and are left out.
int countSubdirectories();
std::vector<std::string> listSubdirectories();

// Case-insensitive order (host/files' compareNamesIgnoringCase); names equal
// without case are ordered by their bytes, so listings are deterministic.
void sortNames(std::vector<std::string>& names);
// Index of the first name equal to `name` without regard to case, or -1.
int findString(const std::vector<std::string>& names, const std::string& name);

// ---- Start-up --------------------------------------------------------------

// Lists languages/*.lng (sorted) into languageNames; false when there is none.
bool listLanguages();
// Puts the position of the "Language" setting into languageIndex; a name not
// in the list becomes the first language.
void chooseLanguage(Settings& target);

// Builds the four lists and checks the stored choices against them. A missing
// or empty folder shows `failurePage` with its text (217 to 220) and gives
// GFXERR_INVALIDCALL (0x8876086C); 0 otherwise. The current directory is
// installDir afterwards.
int loadContentLists(Settings& target, const std::function<void(int textNumber)>& failurePage);

void releaseContentLists();

} // namespace vx
