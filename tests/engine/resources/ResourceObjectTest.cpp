/*
 * Tests the base resource object's visible rules through a probe kind, then the mask and shader
 * kinds built on it. describe() joins the quoted file, an optional "Loaded." and an "Error:" part
 * with its code, and getErrorText maps codes -1 to 7 to fixed texts. readDescription reads id,
 * file and workDir from a Lua table, normalises the file path and skips values that are not
 * strings; the mask and shaders add their own fields with defaults. Every case builds a fresh
 * object, so nothing carries from one case to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceShader.h"
#include "engine/resources/ResourceTestSupport.h"

namespace QV {
namespace {

using testsupport::ProbeResource;

class ResourceObjectTest : public testsupport::LuaStateFixture {
protected:
    // Wraps the fields in braces and evaluates them in the fixture's Lua state, so "id = 'bg'"
    // gives the table { id = 'bg' }.
    LuaVar entry(const std::string& fields) { return eval("{ " + fields + " }"); }
};

TEST_F(ResourceObjectTest, DescribeNamesTheFileTheLoadAndTheError) {
    struct Case {
        const char* file;
        bool loaded;
        int32_t error;
        const char* text;
    };
    // Code -1 adds no error part at all, while 0 still prints "Unspecified. [0]"; an empty file
    // shows as a bare pair of quotes, and 42, outside the table, reads "Unknown."
    const Case cases[] = {
        {"a.png", false, -1, R"("a.png")"},
        {"a.png", true, -1, R"("a.png" Loaded.)"},
        {"a.ogg", false, 3, R"("a.ogg" Error: File not found. [3])"},
        {"m.png", true, 0, R"("m.png" Loaded. Error: Unspecified. [0])"},
        {"", false, 4, R"("" Error: Filename is empty. [4])"},
        {"x", false, 42, R"("x" Error: Unknown. [42])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProbeResource r;
        r.setFile(c.file);
        if (c.loaded) r.setLoaded();
        r.setError(c.error);
        EXPECT_EQ(r.describe(), c.text);
    }
}

TEST_F(ResourceObjectTest, EveryCodeHasItsText) {
    // Indexed by code + 1: code -1 reads texts[0], "None.", and code 7 reads texts[8], the last of
    // the nine; 8 and -2 sit just outside that range.
    const char* texts[] = {"None.",
                           "Unspecified.",
                           "Out of memory.",
                           "Prerequisites not fulfilled.",
                           "File not found.",
                           "Filename is empty.",
                           "Invalid format.",
                           "A sub-resource didn't load.",
                           "The file or the dimensions is too big."};
    for (int code = -1; code <= 7; ++code) EXPECT_EQ(ResourceObject::getErrorText(code), texts[code + 1]) << code;
    EXPECT_EQ(ResourceObject::getErrorText(8), "Unknown.");
    EXPECT_EQ(ResourceObject::getErrorText(-2), "Unknown.");
}

TEST_F(ResourceObjectTest, TheEntryGivesNameFolderAndANormalisedFile) {
    struct Case {
        const char* file;
        const char* expected;
    };
    // A leading slash, doubled slashes and "." segments go, backslashes become slashes, a leading
    // ".." stays since nothing precedes it, a trailing slash goes and letter case is kept.
    const Case cases[] = {
        {"/art//menu/./bg.png", "art/menu/bg.png"},
        {"..\\shared\\bg.png", "../shared/bg.png"},
        {"./bg.png", "bg.png"},
        {"art/", "art"},
        {"Art/BG.png", "Art/BG.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ProbeResource r;
        LuaVar e = entry("id = 'bg', workDir = 'data/w'");
        e["file"] = LuaVar::fromString(&state, c.file);
        r.readDescription(e);
        EXPECT_EQ(r.getFile(), c.expected);
        EXPECT_EQ(r.getName(), "bg");
        EXPECT_EQ(r.getWorkDir(), "data/w");
    }
    // Keys that are not strings leave the fields as they were.
    ProbeResource r;
    r.readDescription(entry("id = 'kept', file = 'kept.png', workDir = 'w'"));
    r.readDescription(entry("id = 5, file = true, workDir = {}"));
    EXPECT_EQ(r.getName(), "kept");
    EXPECT_EQ(r.getFile(), "kept.png");
    EXPECT_EQ(r.getWorkDir(), "w");
}

TEST_F(ResourceObjectTest, UnloadClearsTheFlagAndTheErrorAndSameFileNeedsAFile) {
    ProbeResource r;
    r.setLoaded();
    r.setError(5);
    r.unload();
    EXPECT_FALSE(r.getLoadedFlag());
    // -1 is the no-error code that describe() leaves out.
    EXPECT_EQ(r.getError(), -1);

    ProbeResource a;
    ProbeResource b;
    EXPECT_FALSE(a.isSameFile(b));  // both empty
    a.setFile("x.png");
    // A leading slash is ignored when files are compared, but a difference in letter case is not.
    b.setFile("/x.png");
    EXPECT_TRUE(a.isSameFile(b));
    b.setFile("X.png");
    EXPECT_FALSE(a.isSameFile(b));
}

TEST_F(ResourceObjectTest, MaskEntriesPickTheFileModeThresholdAndFrames) {
    struct Case {
        const char* fields;
        const char* file;
        int32_t mode;
        float threshold;
        int32_t frames;
    };
    // A bitMask key wins over alphaMask; the alphaMask path is kept as written, not normalised
    // like the base "file"; frames 3.9 becomes 3; values of the wrong type keep the defaults of an
    // empty file, alpha mode, threshold 0.5 and one frame.
    const Case cases[] = {
        {"file = 'f.png'", "f.png", ResourceMask::kAlphaMask, 0.5f, 1},
        {"alphaMask = './a//m.png'", "./a//m.png", ResourceMask::kAlphaMask, 0.5f, 1},
        {"alphaMask = 'a.png', bitMask = 'b.png'", "b.png", ResourceMask::kBitMask, 0.5f, 1},
        {"bitMask = 'b.png', hitMaskThreshold = 0.25, frames = 3.9", "b.png", ResourceMask::kBitMask, 0.25f, 3},
        {"alphaMask = 7, hitMaskThreshold = 'high', frames = 'many'", "", ResourceMask::kAlphaMask, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ResourceMask mask;
        mask.readDescription(entry(c.fields));
        EXPECT_EQ(mask.getFile(), c.file);
        EXPECT_EQ(mask.getMode(), c.mode);
        EXPECT_FLOAT_EQ(mask.getThreshold(), c.threshold);
        EXPECT_EQ(mask.getFrameCount(), c.frames);
    }
}

TEST_F(ResourceObjectTest, AMaskWithoutAFileNameFailsWithError4) {
    ResourceMask mask;
    mask.readDescription(entry("id = 'm'"));
    // With no file name the load records error 4 and still sets the loaded flag, so describe()
    // shows both parts.
    mask.load(nullptr);
    EXPECT_EQ(mask.getError(), ResourceObject::kErrorEmptyFileName);
    EXPECT_TRUE(mask.getLoadedFlag());
    EXPECT_EQ(mask.describe(), R"("" Loaded. Error: Filename is empty. [4])");
}

TEST_F(ResourceObjectTest, ShadersStoreEntryAndProfileAndFailWithoutARenderer) {
    struct Case {
        const char* fields;
        const char* entryPoint;
        const char* profile;
    };
    // The entry point defaults to "main" and the profile to "ps_2_0", for the vertex kind too, and
    // values that are not strings keep those defaults.
    const Case cases[] = {
        {"file = 's.fx'", "main", "ps_2_0"},
        {"entry = 'blur', profile = 'vs_3_0'", "blur", "vs_3_0"},
        {"entry = 1, profile = false", "main", "ps_2_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ResourceVertexShader shader(nullptr);
        shader.readDescription(entry(c.fields));
        EXPECT_EQ(shader.getEntry(), c.entryPoint);
        EXPECT_EQ(shader.getProfile(), c.profile);
    }
    ResourcePixelShader pixel(nullptr);
    pixel.setFile("s.fx");
    // With no renderer the load fails with the unspecified error and isLoaded stays false.
    pixel.load(nullptr);
    EXPECT_EQ(pixel.getError(), ResourceObject::kErrorUnspecified);
    EXPECT_FALSE(pixel.isLoaded());  // asked again on the next request

    ResourceVertexShader vertex(nullptr);
    vertex.setFile("s.fx");
    ResourcePixelShader samePixel(nullptr);
    samePixel.setFile("s.fx");
    EXPECT_TRUE(pixel.isSameFile(samePixel));
    // A match needs the same file and the same shader kind: a pixel and a vertex shader of one
    // file differ.
    EXPECT_FALSE(pixel.isSameFile(vertex));
}

}  // namespace
}  // namespace QV
