// Reader of text .x files. The file is first parsed into a tree of data
// objects without knowing any template, which is what makes it tolerant of
// the punctuation habits of different writers: commas and semicolons only
// separate values, so "3;0,1,2;," and "3; 0; 1; 2;;" read alike. The tree is
// then interpreted: frames are flattened with their transforms applied, and
// every mesh found is appended to one triangle list.

#include "host/math/Matrix.h"
#include "host/xfile/XFile.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>

namespace vx {

namespace {

// Deeper nesting than any real file has; it bounds the parser's recursion.
constexpr int MAX_DEPTH = 64;

// Folds ASCII letters only, so any other byte has to match exactly. It serves type names and the
// word "template"; object names go through the exact lookup in names_, where "Box" and "box"
// differ.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The unsigned type keeps bytes above 127 out of negative values, so the range tests and
        // the comparison treat both sides alike.
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tokens

enum class TokenKind { End, Open, Close, Separator, Word, Number, String, Guid, Error };

// The text is a view into the file's text, so a token must not outlive it; the parser copies into
// strings whatever it puts in the tree. The number is meaningful only for the Number kind.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    double number = 0;
};

// Splits the text into tokens on demand, with the read position as its only state. Going back is
// therefore just a matter of restoring a position, which the parser uses for its look-ahead.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    size_t position() const { return pos_; }
    void rewind(size_t pos) { pos_ = pos; }

    // End is returned again on each further call once the text is used up. Brackets count as
    // separators because they occur only in template declarations, which the parser skips, so
    // array sizes need no token kinds of their own.
    Token next()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return {};
        const char c = text_[pos_];
        switch (c) {
        case '{': ++pos_; return {TokenKind::Open, text_.substr(pos_ - 1, 1)};
        case '}': ++pos_; return {TokenKind::Close, text_.substr(pos_ - 1, 1)};
        case ',': case ';': case '[': case ']':
            ++pos_;
            return {TokenKind::Separator, text_.substr(pos_ - 1, 1)};
        case '"': return delimited('"', TokenKind::String);
        case '<': return delimited('>', TokenKind::Guid);
        default: return word();
        }
    }

private:
    // Any byte up to the space ends a word, control characters included. The cast matters where
    // char is signed: without it, bytes from 128 up would be negative and would cut accented names
    // apart.
    static bool isDelimiter(char c)
    {
        return static_cast<unsigned char>(c) <= ' ' || c == '{' || c == '}' || c == ',' || c == ';' || c == '['
            || c == ']' || c == '"' || c == '<' || c == '>' || c == '#';
    }

    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (static_cast<unsigned char>(c) <= ' ' || c == '>') {
                ++pos_;
            } else if (c == '#' || (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) {
                // Stops at the line feed without taking it; the outer loop then drops it as a
                // blank. A comment on the last line may end with the text instead.
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else {
                return;
            }
        }
    }

    // Takes everything up to the next closing character, with no escapes: a backslash in a quoted
    // path stays a plain character, and line breaks are allowed inside. If the closing character
    // is absent, the position moves to the end and the Error token makes the parse fail.
    Token delimited(char close, TokenKind kind)
    {
        const size_t start = pos_ + 1;
        const size_t end = text_.find(close, start);
        if (end == std::string_view::npos) {
            pos_ = text_.size();
            return {TokenKind::Error, {}};
        }
        pos_ = end + 1;
        return {kind, text_.substr(start, end - start)};
    }

    Token word()
    {
        const size_t start = pos_;
        // A single slash belongs to the word, so an unquoted path such as maps/wall.bmp stays
        // whole, while a double slash starts a comment and ends the word.
        while (pos_ < text_.size() && !isDelimiter(text_[pos_])
               && !(text_[pos_] == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/'))
            ++pos_;
        if (pos_ == start) {
            ++pos_;
            return {TokenKind::Error, {}};
        }
        Token t{TokenKind::Word, text_.substr(start, pos_ - start)};
        const char first = t.text[0];
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
            // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over
            // by hand.
            const char* b = t.text.data() + (first == '+' ? 1 : 0);
            const char* e = t.text.data() + t.text.size();
            double value = 0;
            const auto [ptr, ec] = std::from_chars(b, e, value);
            // The whole word has to be a finite number. "3DBox" stops after the 3 and "1e999" is
            // out of range, so both stay words; thus a name may begin with a digit, and no
            // infinity or NaN reaches the tree.
            if (ec == std::errc() && ptr == e && std::isfinite(value)) {
                t.kind = TokenKind::Number;
                t.number = value;
            }
        }
        return t;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Data object tree

struct XNode {
    std::string type;
    std::string name;
    bool reference = false;             // "{ name }": stands for the named object
    std::vector<double> numbers;        // every number of the object's own data, in order
    std::vector<std::string> strings;   // quoted strings and stray words
    std::vector<XNode> children;        // nested objects and references, in order
};

// Recursive descent over the lexer, with one call of body per open object. It knows braces, names
// and values but no object types apart from "template"; what the numbers mean is left to the
// interpretation step.
class Parser {
public:
    explicit Parser(std::string_view body) : lex_(body) {}

    // The top level differs from an object's body in three ways: the end of the text is success, a
    // closing brace is an error because nothing is open, and "template" introduces a declaration
    // to be skipped. Numbers and strings between objects are dropped.
    int32_t parseFile(XNode& root)
    {
        for (;;) {
            const Token t = lex_.next();
            switch (t.kind) {
            case TokenKind::End:
                return 0;
            case TokenKind::Error:
                return XFILEERR_PARSEERROR;
            case TokenKind::Word:
                if (sameName(t.text, "template")) {
                    if (const int32_t r = skipTemplate())
                        return r;
                } else if (const int32_t r = wordInBody(root, t, 0)) {
                    return r;
                }
                break;
            case TokenKind::Open:
                if (const int32_t r = reference(root))
                    return r;
                break;
            case TokenKind::Close:
                return XFILEERR_PARSEERROR;
            default:
                break; // stray values between top-level objects
            }
        }
    }

private:
    // Counts braces until the one that opened the declaration closes, and discards everything
    // between. A closing brace before any opening one takes the depth to -1 and is an error, as is
    // reaching the end of the text.
    int32_t skipTemplate()
    {
        int depth = 0;
        for (;;) {
            const Token t = lex_.next();
            if (t.kind == TokenKind::End || t.kind == TokenKind::Error)
                return XFILEERR_PARSEERROR;
            if (t.kind == TokenKind::Open)
                ++depth;
            else if (t.kind == TokenKind::Close && --depth <= 0)
                return depth == 0 ? 0 : XFILEERR_PARSEERROR;
        }
    }

    // A word starts a nested object when "{" or a name and "{" follow;
    // otherwise it is a value (some writers leave file names unquoted).
    int32_t wordInBody(XNode& parent, const Token& word, int depth)
    {
        // Remembers the place just after the word, since up to three tokens may be read before it
        // is clear what the word was. In "wall.bmp; }" the next token is a separator, so the lexer
        // goes back and the caller reads that separator again.
        const size_t mark = lex_.position();
        Token a = lex_.next();
        std::string_view name;
        // A name made of digits, such as 01, arrives as a Number token, so both kinds are accepted
        // and the original spelling is taken from the text.
        if (a.kind == TokenKind::Word || a.kind == TokenKind::Number) {
            name = a.text;
            a = lex_.next();
        }
        if (a.kind == TokenKind::Guid)
            a = lex_.next();
        if (a.kind != TokenKind::Open) {
            lex_.rewind(mark);
            parent.strings.emplace_back(word.text);
            return 0;
        }
        // The top level passes depth 0, so 64 nested objects are accepted and a 65th fails. The
        // later walks over the tree recurse too, and this limit bounds them as well.
        if (depth >= MAX_DEPTH)
            return XFILEERR_PARSEERROR;
        // The reference stays valid during the call below, because parsing the child adds only to
        // the child's own lists. A later sibling may move it, so no pointer to a node may be kept
        // until the whole tree is built.
        XNode& child = parent.children.emplace_back();
        child.type = word.text;
        child.name = name;
        return body(child, depth + 1);
    }

    // Called with the opening brace already read. Accepts a name, an optional GUID and the closing
    // brace; the name is only stored, because the object it means may come later in the file.
    int32_t reference(XNode& parent)
    {
        Token t = lex_.next();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::Number)
            return XFILEERR_PARSEERROR;
        XNode& ref = parent.children.emplace_back();
        ref.reference = true;
        ref.name = t.text;
        t = lex_.next();
        if (t.kind == TokenKind::Guid)
            t = lex_.next();
        return t.kind == TokenKind::Close ? 0 : XFILEERR_PARSEERROR;
    }

    // Reads up to and including the closing brace of the node. Numbers, strings and children go to
    // separate lists, so order is kept within each list but not between them. Running out of text
    // here means an unclosed object and is an error.
    int32_t body(XNode& node, int depth)
    {
        for (;;) {
            const Token t = lex_.next();
            switch (t.kind) {
            case TokenKind::End:
            case TokenKind::Error:
                return XFILEERR_PARSEERROR;
            case TokenKind::Close:
                return 0;
            case TokenKind::Number:
                node.numbers.push_back(t.number);
                break;
            case TokenKind::String:
                node.strings.emplace_back(t.text);
                break;
            case TokenKind::Open:
                if (const int32_t r = reference(node))
                    return r;
                break;
            case TokenKind::Word:
                if (const int32_t r = wordInBody(node, t, depth))
                    return r;
                break;
            default:
                break; // separators and GUIDs carry nothing
            }
        }
    }

    Lexer lex_;
};

// ---------------------------------------------------------------------------
// Interpretation

// Reads the numbers of one object in order. Counts are checked against what
// is left, so a damaged count can never make a large allocation.
class Values {
public:
    // Keeps a reference to the node's numbers, not a copy, so the node has to outlive the reader.
    explicit Values(const std::vector<double>& v) : v_(v) {}

    bool number(float& out)
    {
        // The tree holds doubles. One beyond the float range, such as 1e300, is refused here,
        // since converting it would not give a usable float.
        if (i_ >= v_.size() || std::fabs(v_[i_]) > double(FLT_MAX))
            return false;
        out = static_cast<float>(v_[i_++]);
        return true;
    }

    bool index(uint32_t& out)
    {
        if (i_ >= v_.size())
            return false;
        const double d = v_[i_++];
        // Rejects negative, fractional and too large values before the cast, which would be
        // undefined for a double outside the range of uint32_t.
        if (d < 0 || d > 4294967295.0 || d != std::floor(d))
            return false;
        out = static_cast<uint32_t>(d);
        return true;
    }

    // A count, then that many (x, y, z) vectors.
    bool vectors(std::vector<Vector3>& out)
    {
        uint32_t n = 0;
        if (!count(n, 3))
            return false;
        out.resize(n);
        for (Vector3& p : out)
            if (!number(p.x) || !number(p.y) || !number(p.z))
                return false;
        return true;
    }

    // A count of items that take at least perItem numbers each.
    bool count(uint32_t& out, size_t perItem)
    {
        // Relies on index having moved past the count itself. With 10 numbers left, a count of 3
        // vectors needs 9 and passes, while a count of 4 needs 12 and fails before anything is
        // resized.
        return index(out) && size_t(out) * perItem <= v_.size() - i_;
    }

private:
    const std::vector<double>& v_;
    size_t i_ = 0;
};

// Returns the first match in file order, so a second block of the same type is ignored. References
// are passed over: they carry no type until their name is looked up.
const XNode* firstChild(const XNode& node, std::string_view type)
{
    for (const XNode& c : node.children)
        if (!c.reference && sameName(c.type, type))
            return &c;
    return nullptr;
}

// Turns the finished tree into one MeshData. Names are indexed first, then each mesh reached is
// checked and converted in local arrays and appended to out_ at the end. The index points into the
// tree, so the tree must stay alive and unchanged while this object is used.
class MeshAssembler {
public:
    explicit MeshAssembler(const XNode& root) { indexNames(root); }

    int32_t addTopLevel(const XNode& root)
    {
        for (const XNode& c : root.children) {
            // A reference outside any frame places nothing. Objects of other types are skipped as
            // well, but a named material among them can still be found through the name index.
            if (c.reference)
                continue;
            int32_t r = 0;
            if (sameName(c.type, "Mesh"))
                r = addMesh(c, Matrix::identity(), true);
            else if (sameName(c.type, "Frame"))
                r = addFrame(c, Matrix::identity(), true);
            if (r)
                return r;
        }
        return out_.attributes.empty() ? XFILEERR_NOMESHDATA : 0;
    }

    MeshData& result() { return out_; }

private:
    void indexNames(const XNode& node)
    {
        for (const XNode& c : node.children) {
            if (c.reference)
                continue;
            // emplace keeps the existing entry, so when a name occurs twice the first object in
            // file order wins. Children are visited even when their parent has no name.
            if (!c.name.empty())
                names_.emplace(c.name, &c);
            indexNames(c);
        }
    }

    // Gives null both for an unknown name and for an object of another type; the callers then skip
    // the reference and do not fail.
    const XNode* resolve(const XNode& ref, std::string_view type) const
    {
        const auto it = names_.find(ref.name);
        if (it == names_.end() || !sameName(it->second->type, type))
            return nullptr;
        return it->second;
    }

    // Frame transforms are row-vector matrices from the frame's space into its
    // parent's, so a child's world matrix is local x parent.
    int32_t addFrame(const XNode& frame, const Matrix& parent, bool parentIdentity)
    {
        // The flag travels with the matrix so that a mesh under identity frames keeps the file's
        // positions and normals exactly, without going through a multiplication or a second
        // normalisation.
        Matrix world = parent;
        bool identity = parentIdentity;
        // Looked up before the children are walked, so the matrix applies to the whole frame
        // wherever it stands in it. A frame without one takes over its parent's transform; one
        // with fewer than 16 numbers makes the file invalid.
        if (const XNode* t = firstChild(frame, "FrameTransformMatrix")) {
            Values v(t->numbers);
            Matrix local;
            for (int i = 0; i < 16; ++i)
                if (!v.number((&local.m[0][0])[i]))
                    return GFXERR_INVALIDDATA;
            if (!(local == Matrix::identity())) {
                world = matrixMultiply(local, parent);
                identity = false;
            }
        }
        for (const XNode& c : frame.children) {
            int32_t r = 0;
            if (c.reference) {
                // Only meshes are resolved, so the recursion follows the nesting of the tree and
                // cannot run in a circle through references. A mesh named by several frames is
                // added once for each, with that frame's transform.
                if (const XNode* mesh = resolve(c, "Mesh"))
                    r = addMesh(*mesh, world, identity);
            } else if (sameName(c.type, "Mesh")) {
                r = addMesh(c, world, identity);
            } else if (sameName(c.type, "Frame")) {
                r = addFrame(c, world, identity);
            }
            if (r)
                return r;
        }
        return 0;
    }

    static int32_t readMaterial(const XNode& node, XMaterial& m)
    {
        Values v(node.numbers);
        // Eleven numbers in a fixed order: four for diffuse with alpha, one for power, three for
        // specular and three for emissive. The last two have no alpha in the file and get 1.
        float f[11];
        for (float& x : f)
            if (!v.number(x))
                return GFXERR_INVALIDDATA;
        m.material.diffuse = {f[0], f[1], f[2], f[3]};
        m.material.power = f[4];
        m.material.specular = {f[5], f[6], f[7], 1};
        m.material.emissive = {f[8], f[9], f[10], 1};
        m.material.ambient = {0, 0, 0, 1};
        const XNode* tex = firstChild(node, "TextureFilename");
        if (tex && !tex->strings.empty())
            m.textureFileName = tex->strings.front();
        return 0;
    }

    int32_t readMaterialList(const XNode& list, uint32_t faceCount, std::vector<uint32_t>& faceMaterial,
                             std::vector<XMaterial>& materials) const
    {
        Values v(list.numbers);
        uint32_t materialCount = 0, indexCount = 0;
        if (!v.index(materialCount) || !v.count(indexCount, 1))
            return GFXERR_INVALIDDATA;
        if (materialCount == 0)
            return 0; // no materials: the mesh gets the default one
        // The size is limited by the numbers really present. The material count has no such check,
        // so nothing is allocated from it; it only bounds the entries and is compared with the
        // materials found below.
        std::vector<uint32_t> listed(indexCount);
        for (uint32_t& m : listed)
            if (!v.index(m) || m >= materialCount)
                return GFXERR_INVALIDDATA;
        for (const XNode& c : list.children) {
            if (materials.size() == materialCount)
                break;
            // Inline materials and references count alike, in file order, because the face entries
            // select them by position. Other children and unresolved references take no place in
            // that order.
            const XNode* node = c.reference ? resolve(c, "Material") : sameName(c.type, "Material") ? &c : nullptr;
            if (!node)
                continue;
            if (const int32_t r = readMaterial(*node, materials.emplace_back()))
                return r;
        }
        if (materials.size() < materialCount)
            return GFXERR_INVALIDDATA;
        // Writers may list fewer faces than the mesh has; the last entry repeats.
        faceMaterial.assign(faceCount, listed.empty() ? 0 : listed.back());
        // With 4 faces and the entries 0, 1 the result is 0, 1, 1, 1. Entries beyond the number of
        // faces are cut off by the minimum, which keeps the copy inside faceMaterial.
        std::copy_n(listed.begin(), std::min<size_t>(listed.size(), faceCount), faceMaterial.begin());
        return 0;
    }

    // The order of the steps matters: texture coordinates are read while there is one vertex per
    // position, splitting then copies them along, and the transform comes last so that it reaches
    // the copies too. Nothing is written to out_ until every check has passed.
    int32_t addMesh(const XNode& mesh, const Matrix& world, bool identity)
    {
        Values v(mesh.numbers);
        std::vector<Vector3> positions;
        uint32_t faceCount = 0;
        if (!v.vectors(positions))
            return GFXERR_INVALIDDATA;
        const auto positionCount = static_cast<uint32_t>(positions.size());
        std::vector<MeshVertex> vertices(positionCount);
        for (uint32_t i = 0; i < positionCount; ++i)
            vertices[i].x = positions[i].x, vertices[i].y = positions[i].y, vertices[i].z = positions[i].z;
        // A face takes at least four numbers, its corner count and three corners, which bounds
        // faceCount by the data left.
        if (!v.count(faceCount, 4))
            return GFXERR_INVALIDDATA;
        std::vector<uint32_t> faceStart(faceCount), corners;
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t n = 0;
            if (!v.count(n, 1) || n < 3)
                return GFXERR_INVALIDDATA;
            faceStart[f] = static_cast<uint32_t>(corners.size());
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t i = 0;
                if (!v.index(i) || i >= positionCount)
                    return GFXERR_INVALIDDATA;
                corners.push_back(i);
            }
        }
        // The extra entry closes the last face, so the corners of face f run from faceStart[f] up
        // to faceStart[f + 1] for every f. It also makes the array one longer than the number of
        // faces, which splitByNormals relies on.
        faceStart.push_back(static_cast<uint32_t>(corners.size()));

        if (const XNode* uv = firstChild(mesh, "MeshTextureCoords")) {
            Values t(uv->numbers);
            uint32_t n = 0;
            // More coordinates than positions are tolerated and the surplus is ignored; fewer
            // would leave vertices without any, so that is an error.
            if (!t.count(n, 2) || n < positionCount)
                return GFXERR_INVALIDDATA;
            for (MeshVertex& p : vertices)
                if (!t.number(p.u) || !t.number(p.v))
                    return GFXERR_INVALIDDATA;
        }

        const XNode* normals = firstChild(mesh, "MeshNormals");
        if (normals) {
            if (const int32_t r = splitByNormals(*normals, faceStart, corners, vertices))
                return r;
        }

        if (!identity) {
            Matrix normalMatrix = world;
            Matrix inverse;
            // Normals need the inverse transpose to stay perpendicular under uneven scaling:
            // stretching x by 2 halves a normal's x before it is normalised again. A matrix with
            // no inverse, such as one that flattens the mesh, is used as it is.
            if (matrixInverse(inverse, world))
                normalMatrix = matrixTranspose(inverse);
            for (MeshVertex& p : vertices) {
                const Vector3 q = vector3TransformCoord({p.x, p.y, p.z}, world);
                const Vector3 n = vector3Normalize(vector3TransformNormal({p.nx, p.ny, p.nz}, normalMatrix));
                // A transform can overflow what the file's numbers did not.
                if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(n.x)
                    || !std::isfinite(n.y) || !std::isfinite(n.z))
                    return GFXERR_INVALIDDATA;
                p.x = q.x, p.y = q.y, p.z = q.z;
                p.nx = n.x, p.ny = n.y, p.nz = n.z;
            }
        }

        std::vector<uint32_t> faceMaterial(faceCount, 0);
        std::vector<XMaterial> materials;
        if (const XNode* list = firstChild(mesh, "MeshMaterialList")) {
            if (const int32_t r = readMaterialList(*list, faceCount, faceMaterial, materials))
                return r;
        }
        // Reached without a material list or with an empty one. faceMaterial is still all zeros
        // then, so every face selects this single white entry.
        if (materials.empty()) {
            XMaterial white;
            white.material.diffuse = {1, 1, 1, 1};
            white.material.ambient = {0, 0, 0, 1};
            white.material.specular = {0, 0, 0, 1};
            white.material.emissive = {0, 0, 0, 1};
            materials.push_back(white);
        }

        // A mesh without faces has still been checked but adds neither vertices nor materials, so
        // addTopLevel can tell from the attributes alone whether anything was found.
        if (faceCount == 0)
            return 0;
        const size_t base = out_.vertices.size();
        // The limit applies to all meshes of the file together and has to be tested before the
        // 16-bit casts below, which are exact only because of it.
        if (base + vertices.size() > size_t(XMESH_MAX_VERTICES))
            return GFXERR_INVALIDDATA;

        // Polygons become fans around their first corner.
        std::vector<uint16_t> indices;
        // A four-cornered face 0, 1, 2, 3 gives the triangles 0, 1, 2 and 0, 2, 3, so n corners
        // make n - 2 triangles with the winding unchanged.
        for (uint32_t f = 0; f < faceCount; ++f)
            for (uint32_t k = faceStart[f] + 1; k + 1 < faceStart[f + 1]; ++k)
                for (const uint32_t c : {corners[faceStart[f]], corners[k], corners[k + 1]})
                    indices.push_back(static_cast<uint16_t>(c));
        // Needs the triangle list, so it cannot run earlier. The positions are already transformed
        // by now, so the computed normals need no transform of their own.
        if (!normals)
            computeVertexNormals(vertices, indices);

        const uint32_t firstMaterial = static_cast<uint32_t>(out_.materials.size());
        // Each face contributes one attribute per fan triangle, in the same order as the indices
        // above. Material numbers are shifted past those of earlier meshes: if two are already
        // stored, this mesh's material 1 becomes attribute 3.
        for (uint32_t f = 0; f < faceCount; ++f)
            out_.attributes.insert(out_.attributes.end(), faceStart[f + 1] - faceStart[f] - 2,
                                   firstMaterial + faceMaterial[f]);
        // Indices were local to this mesh until here. After 100 earlier vertices, local index 5
        // becomes 105, which is why base was taken before the vertices are appended.
        for (const uint16_t i : indices)
            out_.indices.push_back(static_cast<uint16_t>(base + i));
        out_.vertices.insert(out_.vertices.end(), vertices.begin(), vertices.end());
        out_.materials.insert(out_.materials.end(), materials.begin(), materials.end());
        return 0;
    }

    // A position used with several normals becomes one vertex per normal:
    // the first normal keeps the position's own index, later ones are
    // appended, so a file without shared positions keeps its numbering.
    static int32_t splitByNormals(const XNode& node, const std::vector<uint32_t>& faceStart,
                                  std::vector<uint32_t>& corners, std::vector<MeshVertex>& vertices)
    {
        Values v(node.numbers);
        std::vector<Vector3> normals;
        uint32_t faceCount = 0;
        if (!v.vectors(normals))
            return GFXERR_INVALIDDATA;
        const size_t normalCount = normals.size();
        // The normals must describe the same faces as the mesh. A count of 4294967295 wraps to 0
        // in the addition and is still refused, because faceStart has at least its closing entry.
        if (!v.index(faceCount) || faceCount + 1 != faceStart.size())
            return GFXERR_INVALIDDATA;
        const size_t positionCount = vertices.size();
        // UINT32_MAX marks a position no corner has used yet. It cannot be confused with a real
        // normal, since every accepted index is below normalCount.
        std::vector<uint32_t> firstNormal(positionCount, UINT32_MAX);
        std::unordered_map<uint64_t, uint32_t> copies;
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t n = 0;
            if (!v.index(n) || n != faceStart[f + 1] - faceStart[f])
                return GFXERR_INVALIDDATA;
            for (uint32_t k = faceStart[f]; k < faceStart[f + 1]; ++k) {
                uint32_t ni = 0;
                if (!v.index(ni) || ni >= normalCount)
                    return GFXERR_INVALIDDATA;
                const uint32_t p = corners[k];
                if (firstNormal[p] == UINT32_MAX || firstNormal[p] == ni) {
                    firstNormal[p] = ni;
                    continue;
                }
                // Packs position and normal into one key so that corners sharing both share one
                // copy. In a mesh of 8 vertices, position 2 used first with normal 5 and then with
                // normal 7 keeps vertex 2 for the former and gets vertex 8 for the latter.
                const uint64_t key = (uint64_t(p) << 32) | ni;
                // The size before the append is the index the new vertex will have, so the
                // push_back below must directly follow a successful insertion.
                auto [it, added] = copies.emplace(key, static_cast<uint32_t>(vertices.size()));
                if (added) {
                    if (vertices.size() >= size_t(XMESH_MAX_VERTICES))
                        return GFXERR_INVALIDDATA;
                    MeshVertex copy = vertices[p];
                    copy.nx = normals[ni].x, copy.ny = normals[ni].y, copy.nz = normals[ni].z;
                    vertices.push_back(copy);
                }
                // Rewrites the caller's corner list, so the triangles built later in addMesh use
                // the split vertices without knowing about the split.
                corners[k] = it->second;
            }
        }
        for (size_t p = 0; p < positionCount; ++p) {
            // No face uses this position, so there is no normal to give it; the vertex stays in
            // the list to keep the numbering.
            if (firstNormal[p] == UINT32_MAX)
                continue;
            const Vector3& n = normals[firstNormal[p]];
            vertices[p].nx = n.x, vertices[p].ny = n.y, vertices[p].nz = n.z;
        }
        return 0;
    }

    std::unordered_map<std::string, const XNode*> names_;
    MeshData out_;
};

// The header is 16 fixed characters, for example "xof 0302txt 0032": signature, version, format
// and float size. The version is tested before the format, so an unsupported version is reported
// as such even for a file that is not text.
int32_t checkHeader(std::string_view text)
{
    if (text.size() < 16 || text.substr(0, 4) != "xof ")
        return XFILEERR_BADFILETYPE;
    const std::string_view version = text.substr(4, 4);
    // Both float sizes are accepted and then ignored, because numbers in text are parsed as
    // doubles either way.
    if (version != "0302" && version != "0303")
        return XFILEERR_BADFILEVERSION;
    const std::string_view floatSize = text.substr(12, 4);
    if (text.substr(8, 4) != "txt " || (floatSize != "0032" && floatSize != "0064"))
        return XFILEERR_BADFILETYPE;
    return 0;
}

} // namespace

int32_t parseXFile(std::string_view text, MeshData& out)
{
    out = {};
    // Some editors put a byte-order mark before the header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (const int32_t r = checkHeader(text))
        return r;
    XNode root;
    if (const int32_t r = Parser(text.substr(16)).parseFile(root))
        return r;
    // The assembler keeps pointers into root, so root is declared first and outlives it. A failure
    // in any mesh returns before the move below, which leaves out empty and not half filled.
    MeshAssembler assembler(root);
    if (const int32_t r = assembler.addTopLevel(root))
        return r;
    out = std::move(assembler.result());
    return 0;
}

int32_t readXFile(const std::string& fileName, MeshData& out)
{
    out = {};
    // Binary mode hands over the bytes unchanged; carriage returns are harmless because the lexer
    // treats them as blanks.
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return XFILEERR_FILENOTFOUND;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return GFX_E_FAIL;
    return parseXFile(text, out);
}

} // namespace vx
