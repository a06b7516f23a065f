#pragma once
// A Lua state, a renderer of the null system over a window that never shows, and a private
// current folder for font files; the folder that was current before is current again after.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <filesystem>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/ui/ResourceFont.h"
#include "engine/window/GameWindowWin32.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace fonttest {

class FontFolderFixture : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        window.setClientSize(800, 600);
        renderer.reset(new QV::test::HandleRenderer(&window, nullptr, 1));
        renderer->setSystemOpener(QV::test::nullSystemOpener());
        ASSERT_EQ(renderer->init(), 0);
    }
    void TearDown() override {
        renderer.reset();
        if (!saved.empty()) std::filesystem::current_path(saved);
    }
    // A font resource of that file, loaded.
    boost::shared_ptr<QV::ResourceFont> loadFont(const std::string& file) {
        auto resource = boost::make_shared<QV::ResourceFont>(renderer.get());
        resource->setFile(file);
        resource->load(&manager);
        return resource;
    }

    testsupport::TempDir dir{"qv-fonts"};
    std::filesystem::path saved;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
    QV::ResourceManager manager{&state};
};

}  // namespace fonttest
