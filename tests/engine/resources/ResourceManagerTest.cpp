/*
 * Checks how the resource manager turns resource-list tables into section entries, scripts and
 * loader sharing, using the fixture's manager, Lua state, temporary folder and counting Probe
 * resources. loadList evaluates a table and hands it to the manager. Lookups then go through
 * hasResource, findResource and getLoadedResource; getLoadedResource loads on demand and so raises
 * a Probe's loads count. Several tests set a work folder first, because loads resolve relative
 * file names against it. Expectations are gathered into case tables and checked under
 * SCOPED_TRACE, so a failure names the entry or request it concerns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/files/FileSystem.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/resources/Loader.h"
#include "engine/resources/ResourceSection.h"
#include "engine/resources/ResourceTestSupport.h"

namespace QV {
namespace {

using testsupport::ProbeResource;

class ResourceManagerTest : public testsupport::ResourceFixture {
protected:
    // sectionNames follows the manager's table order, not insertion order, so the names are sorted
    // before being compared with a fixed list.
    std::vector<std::string> sortedSections() {
        std::vector<std::string> names;
        for (const utf8string& n : manager->sectionNames()) names.push_back(n.str());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ResourceManagerTest, EntriesThatAreNotResourcesCreateNothing) {
    manager->setSku("demo");
    // builtForWidth and notATable are not tables and are passed over. Each table entry tests one
    // rule: a true ignored flag, a missing or non-string class, the ResourceFolder, ResourceFile
    // and Video classes, onlyCopy, the current sku in skipSkus, and missing, empty or bar-only
    // sections all drop the entry.
    loadList(R"({
        builtForWidth = 800,
        notATable = "x",
        { id = "plain", class = "Probe", sections = "s" },
        { id = "ignored", class = "Probe", sections = "s", ignored = true },
        { id = "ignoredFalse", class = "Probe", sections = "s", ignored = false },
        { id = "noClass", sections = "s" },
        { id = "numberClass", class = 5, sections = "s" },
        { id = "folder", class = "ResourceFolder", sections = "s" },
        { id = "resFile", class = "ResourceFile", sections = "s" },
        { id = "video", class = "Video", sections = "s" },
        { id = "onlyCopy", class = "Probe", sections = "s", onlyCopy = 1 },
        { id = "skipped", class = "Probe", sections = "s", skipSkus = { "other", "demo" } },
        { id = "notSkipped", class = "Probe", sections = "s", skipSkus = { "other" } },
        { id = "skuNumber", class = "Probe", sections = "s", skipSkus = { 5 } },
        { id = "noSections", class = "Probe" },
        { id = "emptySections", class = "Probe", sections = "" },
        { id = "onlyBars", class = "Probe", sections = "||" },
        { id = "unknownClass", class = "NoSuchClass", sections = "s" },
    })");
    struct Case {
        const char* id;
        bool present;
    };
    const Case cases[] = {
        {"plain", true},         {"ignored", false},     {"ignoredFalse", true},  {"noClass", false},
        {"numberClass", false},  {"folder", false},      {"resFile", false},      {"video", false},
        {"onlyCopy", false},     {"skipped", false},     {"notSkipped", true},    {"skuNumber", true},
        {"noSections", false},   {"emptySections", false}, {"onlyBars", false},   {"unknownClass", false},
    };
    // Each case is traced by its id, so a failure names the entry whose filing rule broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(manager->hasResource(c.id), c.present);
    }
    // Dropped entries create no section of their own, so "||" leaves no empty-named section
    // behind.
    EXPECT_EQ(sortedSections(), std::vector<std::string>{"s"});
    // Loading the list clears the resourceList global afterwards.
    EXPECT_TRUE(state.getGlobals().getField("resourceList").isNil());
}

TEST_F(ResourceManagerTest, SkipSkusIsIgnoredWithoutASku) {
    // No setSku call here, so the skip list is not consulted, even with an empty string in it.
    loadList(R"({ { id = "kept", class = "Probe", sections = "s", skipSkus = { "", "demo" } } })");
    EXPECT_TRUE(manager->hasResource("kept"));
}

TEST_F(ResourceManagerTest, SectionListsAreSplitAndOneObjectIsFiledIntoEach) {
    // "b||a|b|" yields only a and b: empty pieces and the repeated b add nothing.
    loadList(R"({ { id = "r", class = "Probe", sections = "b||a|b|" } })");
    EXPECT_EQ(sortedSections(), (std::vector<std::string>{"a", "b"}));
    auto inA = find("r:a");
    ASSERT_NE(inA, nullptr);
    // The same object is filed under both sections, not a copy per section.
    EXPECT_EQ(inA, find("r:b"));
}

TEST_F(ResourceManagerTest, LookupsSplitAtTheFirstColonAndNeverFallBack) {
    loadList(R"({
        { id = "x", class = "Probe", sections = "one", file = "first" },
        { id = "x", class = "Probe", sections = "two", file = "second" },
        { id = "y", class = "Probe", sections = "one" },
        { id = "z", class = "Probe", sections = "s:t" },
    })");
    struct Case {
        const char* request;
        const char* file;  // null: not found
    };
    // The id ends at the first colon, so "z:s:t" asks for section "s:t" and finds z, whose file is
    // empty because none was given. "z:s" names no such section. Ids compare case-sensitively, and
    // neither an empty id nor an empty section matches.
    const Case cases[] = {
        {"x:one", "first"}, {"x:two", "second"}, {"y:two", nullptr}, {"x:", nullptr},
        {"z:s:t", ""},      {"z:s", nullptr},    {"X:one", nullptr}, {":one", nullptr},
        {"nothing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        boost::shared_ptr<ResourceObject> found = manager->findResource(c.request);
        if (!c.file) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->getFile(), c.file);
        }
    }
    // Without a section the first section in the table's order answers; both are there.
    boost::shared_ptr<ResourceObject> any = manager->findResource("x");
    ASSERT_NE(any, nullptr);
    // Which section comes first depends on the manager's table order, so the expected file is
    // picked from sectionNames at run time.
    const utf8string expected = manager->sectionNames()[0] == "one" ? "first" : "second";
    EXPECT_EQ(any->getFile(), expected);
}

TEST_F(ResourceManagerTest, ALaterEntryWithTheSameIdTakesTheSlotInItsSection) {
    loadList(R"({
        { id = "a", class = "Probe", sections = "s", file = "old" },
        { id = "b", class = "Probe", sections = "s" },
        { id = "a", class = "Probe", sections = "s", file = "new" },
    })");
    auto a = find("a:s");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFile(), "new");
    // The slot was replaced, not appended: "a" stays first.
    ResourceSection section("s");
    auto first = boost::make_shared<ProbeResource>();
    first->setName("a");
    auto second = boost::make_shared<ProbeResource>();
    second->setName("b");
    auto replacement = boost::make_shared<ProbeResource>();
    replacement->setName("a");
    section.add(first);
    section.add(second);
    section.add(replacement);
    // Three adds with two distinct names leave two entries, with the replacement at index 0 where
    // "a" was.
    ASSERT_EQ(section.getResources().size(), 2);
    EXPECT_EQ(section.getResources()[0], replacement);
    EXPECT_EQ(section.getResources()[1], second);
}

TEST_F(ResourceManagerTest, StringKeysNameTheFileAndNumberKeysNameNothing) {
    // The table key becomes the file only when the entry has no string file of its own; a false
    // file counts as none. Numbered entries get no file.
    loadList(R"({
        ["art/keyed.png"] = { id = "keyed", class = "Probe", sections = "s" },
        ["art/ignored.png"] = { id = "given", class = "Probe", sections = "s", file = "art/own.png" },
        ["art/falseFile.png"] = { id = "falseFile", class = "Probe", sections = "s", file = false },
        { id = "numbered", class = "Probe", sections = "s" },
    })");
    struct Case {
        const char* id;
        const char* file;
    };
    const Case cases[] = {
        {"keyed", "art/keyed.png"}, {"given", "art/own.png"}, {"falseFile", "art/falseFile.png"}, {"numbered", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto r = find(c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getFile(), c.file);
    }
    // The entry table itself was given the key.
    EXPECT_EQ(list.getField("art/keyed.png").getField("file").toString(), "art/keyed.png");
}

TEST_F(ResourceManagerTest, BuiltForSizeIsHandedOnWhenEitherSideIsSet) {
    struct Case {
        const char* fields;
        int calls;
        int width;
        int height;
    };
    // Either side alone is enough for one call, with the missing side passed as 0, and 1024.9
    // arrives as 1024. A string width together with -5 for the height brings no call, and neither
    // does an empty table.
    const Case cases[] = {
        {"builtForWidth = 1024.9, builtForHeight = 768", 1, 1024, 768},
        {"builtForHeight = 600", 1, 0, 600},
        {"builtForWidth = 'wide', builtForHeight = -5", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A fresh manager per case keeps one case's handler and counts out of the next.
        manager = boost::make_shared<ResourceManager>(&state, registry.get());
        int calls = 0;
        int width = 0;
        int height = 0;
        manager->setBuiltForHandler([&](int32_t w, int32_t h) {
            ++calls;
            width = w;
            height = h;
        });
        loadList(std::string("{ ") + c.fields + " }");
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(ResourceManagerTest, AListAddedTwiceRunsOnceAtItsLaterPlace) {
    const std::string a = writeAndAdd("a.lua", "ran = (ran or '') .. 'A'");
    writeAndAdd("b.lua", "ran = (ran or '') .. 'B'");
    // Adding a list that is already there moves it to the end instead of adding a second copy, so
    // b runs before a and the count stays 2.
    manager->addResourceList(a);
    ASSERT_EQ(manager->getResourceLists().size(), 2);
    manager->loadResourceLists();
    EXPECT_EQ(state.getGlobals().getField("ran").toString(), "BA");
}

TEST_F(ResourceManagerTest, ListsThatFailOrSetNoTableContributeNothing) {
    // broken.lua sets resourceList and then raises an error; number.lua sets a non-table;
    // missing.lua does not exist. Only good.lua runs cleanly.
    writeAndAdd("broken.lua", "resourceList = { { id = 'a', class = 'Probe', sections = 's' } } error('x')");
    writeAndAdd("number.lua", "resourceList = 5");
    manager->addResourceList(dir.path() + "/missing.lua");
    writeAndAdd("good.lua", "resourceList = { { id = 'b', class = 'Probe', sections = 's' } }");
    manager->loadResourceLists();
    // A list that fails while running keeps what it set before the failure.
    EXPECT_TRUE(manager->hasResource("a"));
    EXPECT_TRUE(manager->hasResource("b"));
}

TEST_F(ResourceManagerTest, ScriptsRunByOrderWithTheirFlagsAndRunAgain) {
    const std::string dirPath = dir.path();
    testsupport::writeFile(dirPath + "/late.lua", "ran = (ran or '') .. 'L'");
    testsupport::writeFile(dirPath + "/early.lua", "ran = (ran or '') .. 'E'");
    testsupport::writeFile(dirPath + "/default.lua", "ran = (ran or '') .. 'D'");
    state.getGlobals()["dirPath"] = LuaVar::fromString(&state, dirPath);
    // Lua-class entries become scripts, not resources. The string key gives default.lua its file,
    // as with other entries. exeOrder sorts the runs: -1 first, 10000 last, and default.lua, which
    // has none, falls between them. The NaN entry's absent file adds nothing to ran, because
    // mustExist is false.
    loadList(R"({
        [dirPath .. "/default.lua"] = { class = "Lua" },
        late = { class = "Lua", file = dirPath .. "/late.lua", exeOrder = 10000, reload = false },
        early = { class = "Lua", file = dirPath .. "/early.lua", exeOrder = -1, reload = "no" },
        nan = { class = "Lua", file = dirPath .. "/absent.lua", exeOrder = 0/0, mustExist = false },
    })");
    EXPECT_FALSE(manager->hasResource("late"));
    ASSERT_EQ(manager->getScripts().size(), 4);
    manager->runScripts();
    // Only three letters appear: the absent script ran nothing.
    EXPECT_EQ(state.getGlobals().getField("ran").toString(), "EDL");
    // runScripts can be called again, and every script then runs a second time in the same order.
    manager->runScripts();
    EXPECT_EQ(state.getGlobals().getField("ran").toString(), "EDLEDL");

    // Reports whether the Lua state kept a run record for the given script path.
    auto remembered = [&](const std::string& file) {
        for (const LuaState::RunRecord& r : state.getRuns()) {
            if (r.text == utf8string(dirPath + "/" + file)) return true;
        }
        return false;
    };
    EXPECT_TRUE(remembered("early.lua"));  // only the boolean false turns remembering off
    EXPECT_TRUE(remembered("default.lua"));
    // reload = false means no record of late.lua; the string "no" does not count as false.
    EXPECT_FALSE(remembered("late.lua"));
}

TEST_F(ResourceManagerTest, ALoadRunsInTheWorkingFolderAndReturns) {
    const std::string start = getCurrentDirectory().str();
    testsupport::TempDir other("qv-resources-work");
    ASSERT_TRUE(other.made());
    testsupport::writeFile(other.path() + "/here.dat", "x");
    testsupport::writeFile(dir.path() + "/here.dat", "x");
    state.getGlobals()["otherDir"] = LuaVar::fromString(&state, other.path());
    manager->setWorkFolder(dir.path());
    // here.dat exists in both folders, so each load succeeds and loadFolder shows which folder was
    // used: an entry's workDir wins over the manager's work folder.
    loadList(R"({
        { id = "own", class = "Probe", sections = "s", file = "here.dat", workDir = otherDir },
        { id = "work", class = "Probe", sections = "s", file = "here.dat" },
    })");
    struct Case {
        const char* id;
        std::string folder;
    };
    const Case cases[] = {{"own", other.path()}, {"work", dir.path()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_NE(manager->getLoadedResource(c.id), nullptr);
        EXPECT_EQ(find(c.id)->loadFolder, c.folder);
        // The current folder is back to where it started after each load.
        EXPECT_EQ(getCurrentDirectory().str(), start);
    }
    // Without a work folder the current folder stays.
    manager->setWorkFolder("");
    auto work = find("work");
    work->unload();
    // After unload the next lookup loads again, this time in the current folder, where there is no
    // here.dat.
    EXPECT_EQ(manager->getLoadedResource("work"), nullptr);  // no here.dat in the current folder
    EXPECT_EQ(work->loadFolder, start);
}

TEST_F(ResourceManagerTest, AFailedLoadIsRetriedButItsErrorStaysUntilUnloaded) {
    manager->setWorkFolder(dir.path());
    loadList(R"({ { id = "late", class = "Probe", sections = "s", file = "late.dat" } })");
    auto late = find("late");
    ASSERT_NE(late, nullptr);
    // Each lookup of a resource that failed to load tries again, so two lookups make two loads.
    EXPECT_EQ(manager->getLoadedResource("late"), nullptr);
    EXPECT_EQ(manager->getLoadedResource("late"), nullptr);
    EXPECT_EQ(late->loads, 2);

    testsupport::writeFile(dir.path() + "/late.dat", "x");
    // With the file now present, the third load succeeds, but the earlier not-found error is kept,
    // so the lookup still gives nothing.
    EXPECT_EQ(manager->getLoadedResource("late"), nullptr);
    EXPECT_EQ(late->loads, 3);
    EXPECT_TRUE(late->isLoaded());
    EXPECT_EQ(late->getError(), ResourceObject::kErrorFileNotFound);
    EXPECT_EQ(manager->getLoadedResource("late"), nullptr);
    EXPECT_EQ(late->loads, 3);  // loaded now: not read again

    // Unloading clears the kept error; the next lookup loads a fourth time and returns the
    // resource.
    late->unload();
    EXPECT_EQ(manager->getLoadedResource("late"), late);
    EXPECT_EQ(late->loads, 4);
}

TEST_F(ResourceManagerTest, GettersOfAnotherKindGiveNothing) {
    manager->setWorkFolder(dir.path());
    testsupport::writeFile(dir.path() + "/p.dat", "x");
    loadList(R"({
        { id = "probe", class = "Probe", sections = "s", file = "p.dat" },
    })");
    // Each typed getter gives nothing for a Probe, even though the untyped getter loads and
    // returns it.
    EXPECT_EQ(manager->getMask("probe"), nullptr);
    EXPECT_EQ(manager->getParticle("probe"), nullptr);
    EXPECT_EQ(manager->getImage("probe"), nullptr);
    EXPECT_EQ(manager->getFont("probe"), nullptr);
    EXPECT_EQ(manager->getSound("probe"), nullptr);
    EXPECT_NE(manager->getLoadedResource("probe"), nullptr);
}

TEST_F(ResourceManagerTest, UnloadingASectionTouchesOnlyItsLoadedResourcesOfThatKind) {
    manager->setWorkFolder(dir.path());
    testsupport::writeFile(dir.path() + "/p.dat", "x");
    loadList(R"({
        { id = "shared", class = "Probe", sections = "a|b", file = "p.dat" },
        { id = "notLoaded", class = "Probe", sections = "a", file = "p.dat" },
    })");
    ASSERT_NE(manager->getLoadedResource("shared"), nullptr);
    auto shared = find("shared");
    auto notLoaded = find("notLoaded");

    // An unknown section name and a kind that does not match a Probe both leave the loaded
    // resource as it was.
    manager->unloadSection("nosuch", ResourceManager::Kind::kStream);
    manager->unloadSection("a", ResourceManager::Kind::kMask);
    EXPECT_TRUE(shared->isLoaded());

    manager->unloadSection("a", ResourceManager::Kind::kStream);
    EXPECT_FALSE(shared->isLoaded());
    // Unloading acts on the object, so section b's entry, the very same object, is unloaded too.
    EXPECT_FALSE(manager->findResource("shared:b")->isLoaded());  // shared with section b
    // Unloading a section does not load entries that were never loaded.
    EXPECT_EQ(notLoaded->loads, 0);
    EXPECT_NE(manager->findResource("shared:a"), nullptr);  // the section keeps it
    // The entries stay filed after unloading, and the next lookup loads "shared" again.
    EXPECT_NE(manager->getLoadedResource("shared"), nullptr);
}

// A loader that reads a named source.
class NamedLoader : public Loader {
public:
    explicit NamedLoader(std::string source) : source(std::move(source)) {}
    bool open() override { return true; }
    bool decode() override { return true; }
    void reset() override {}
    // Two loaders count as one source only when both are NamedLoaders with equal names; a loader
    // of any other type never matches.
    bool isSameSource(const Loader& other) const override {
        const auto* named = dynamic_cast<const NamedLoader*>(&other);
        return named && named->source == source;
    }
    std::string source;
};

TEST_F(ResourceManagerTest, LoadersAreSharedWhileAlive) {
    auto a = boost::make_shared<NamedLoader>("a.png");
    // The pool returns the pooled loader for the same source and keeps a new source's loader as
    // given.
    EXPECT_EQ(manager->shareLoader(a), a);
    auto again = boost::make_shared<NamedLoader>("a.png");
    EXPECT_EQ(manager->shareLoader(again), a);
    auto b = boost::make_shared<NamedLoader>("b.png");
    EXPECT_EQ(manager->shareLoader(b), b);

    a.reset();  // the pooled one dies; the next of its file takes its place
    // The pool does not keep its loaders alive: once the caller's last reference to the first
    // "a.png" loader is gone, the next loader for that source is pooled instead.
    EXPECT_EQ(manager->shareLoader(again), again);
    EXPECT_EQ(manager->shareLoader(boost::make_shared<NamedLoader>("a.png")), again);
    // A null loader is returned unchanged.
    EXPECT_EQ(manager->shareLoader(nullptr), nullptr);
}

}  // namespace
}  // namespace QV
