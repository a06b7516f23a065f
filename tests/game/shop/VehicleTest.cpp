// Vehicles: the parts built from their definition (sprites, wheels lowering the floor, doors
// starting closed), the mirrored drawing, the wheels turning with the distance moved, the doors
// and the parts shown or hidden by name, and the types that name nothing.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "game/shop/Vehicle.h"
#include "tests/game/shop/StreetSupport.h"

namespace {

class VehicleTest : public streettest::StreetTest {
protected:
    void SetUp() override {
        StreetTest::SetUp();
        if (HasFatalFailure()) return;
        lua("vehicles = { car = {\n"
            "  { type = 'Sprite', sprite = 'car', x = 0, y = -40, name = 'body' },\n"
            "  { type = 'Sprite', sprite = 'car', name = 'roof', visible = false },\n"
            "  { type = 'Wheel', sprite = 'wheel', x = 20, y = 0, rotSpeed = 2, name = 'front' },\n"
            "  { type = 'Wheel', sprite = 'wheel', x = 80, y = 5, rotSpeed = -1 },\n"
            "  { type = 'Door', openSprite = 'door_open', closeSprite = 'door_closed', x = 30, y = -30, "
            "name = 'left' },\n"
            "  { type = 'Door', openSprite = 'door_open', closeSprite = 'door_closed', name = 'right' },\n"
            "  { type = 'Horn' },\n"
            "} }");
    }
    QV::SmartPtr<Vehicle> car(const std::string& fields = "vehicleType = 'car'") {
        return add<Vehicle>("Vehicle", fields);
    }
    boost::shared_ptr<QV::Image> image(const char* name) { return app->getResourceManager()->getImage(name); }
};

TEST_F(VehicleTest, TheDefinitionBuildsTheMirroredParts) {
    QV::SmartPtr<Vehicle> v = car("vehicleType = 'car', floor = 0");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getImage(), nullptr);
    EXPECT_TRUE(v->isFlipHorizontal()) << "drawn mirrored";
    ASSERT_EQ(v->getWheels().size(), 2);
    ASSERT_EQ(v->getDoors().size(), 2);
    EXPECT_EQ(v->getWheels()[0]->getName(), "front");
    EXPECT_EQ(v->getWheels()[1]->getName(), "vehicleWheel");
    EXPECT_EQ(v->getDoors()[1]->getName(), "right");
    // A wheel turns about its centre: its position is its middle.
    EXPECT_EQ(v->getWheels()[0]->getCenterX(), 20.0f);
    // The lower wheel's bottom (5 + 10) is the floor.
    EXPECT_EQ(v->getFloor(), 15.0f);
    auto* roof = dynamic_cast<QV::Sprite*>(v->findChild("roof", true));
    ASSERT_NE(roof, nullptr);
    EXPECT_FALSE(roof->isVisible());
    EXPECT_EQ(dynamic_cast<QV::Sprite*>(v->findChild("body", true))->getY(), -40.0f);
    EXPECT_EQ(v->getDoors()[0]->getImage(), image("door_closed")) << "doors start closed";

    // A floor below every wheel stays.
    QV::SmartPtr<Vehicle> low = car("vehicleType = 'car', floor = 50");
    EXPECT_EQ(low->getFloor(), 50.0f);
}

TEST_F(VehicleTest, WheelsTurnByTheDistanceMoved) {
    QV::SmartPtr<Vehicle> v = car();
    ASSERT_NE(v, nullptr);
    v->tick(16);
    EXPECT_EQ(v->getWheels()[0]->rotation, 0.0f) << "standing still";
    v->setX(v->getX() + 10.0f);
    v->tick(16);
    EXPECT_FLOAT_EQ(v->getWheels()[0]->rotation, 20.0f);
    EXPECT_FLOAT_EQ(v->getWheels()[1]->rotation, -10.0f);
    v->tick(16);
    EXPECT_FLOAT_EQ(v->getWheels()[0]->rotation, 20.0f) << "once per move";
    v->setX(v->getX() - 10.0f);
    v->tick(16);
    EXPECT_FLOAT_EQ(v->getWheels()[0]->rotation, 0.0f);
}

// The flip mirrors the parts about the vehicle's x, turned wheels included, while their own
// positions and rotations stay as the definition and the tick set them.
TEST_F(VehicleTest, ThePartsAndTheirTurnsAreMirroredAboutTheVehiclesX) {
    QV::SmartPtr<Vehicle> v = car("vehicleType = 'car', x = 100, y = 50");
    ASSERT_NE(v, nullptr);
    VehicleWheel* front = v->getWheels()[0].get();
    auto* body = dynamic_cast<QV::Sprite*>(v->findChild("body", true));
    ASSERT_NE(body, nullptr);
    v->setX(130.0f);
    v->tick(16);
    ASSERT_FLOAT_EQ(front->rotation, 60.0f);
    EXPECT_EQ(front->getX(), 20.0f);

    struct Probe {
        QV::Sprite* part;
        float x, y;
    };
    const Probe probes[] = {{body, 0.0f, 0.0f}, {body, 30.0f, 10.0f}, {front, 0.0f, 0.0f}, {front, 15.0f, 3.0f}};
    std::vector<QV::Point_t<float>> mirrored;
    for (const Probe& p : probes) mirrored.push_back(p.part->toGlobal(p.x, p.y));
    v->setFlipHorizontal(false);
    for (size_t i = 0; i < std::size(probes); ++i) {
        const QV::Point_t<float> plain = probes[i].part->toGlobal(probes[i].x, probes[i].y);
        EXPECT_NEAR(mirrored[i].x - 130.0f, 130.0f - plain.x, 1e-3f) << "probe " << i;
        EXPECT_NEAR(mirrored[i].y, plain.y, 1e-3f) << "probe " << i;
    }
    // The body reaches from the vehicle's x to the left while mirrored, to the right without.
    EXPECT_GT(body->toGlobal(30.0f, 0.0f).x, 130.0f);
    v->setFlipHorizontal(true);
    EXPECT_LT(body->toGlobal(30.0f, 0.0f).x, 130.0f);
}

TEST_F(VehicleTest, DoorsOpenAllOrByNameAndPartsShowByName) {
    QV::SmartPtr<Vehicle> v = car();
    ASSERT_NE(v, nullptr);
    app->getLuaState()->getGlobals()["car"] = v->getLuaTable();
    lua("car:openDoors(true, '')");
    EXPECT_EQ(v->getDoors()[0]->getImage(), image("door_open"));
    EXPECT_EQ(v->getDoors()[1]->getImage(), image("door_open"));
    lua("car:openDoors(false, 'right')");
    EXPECT_EQ(v->getDoors()[0]->getImage(), image("door_open"));
    EXPECT_EQ(v->getDoors()[1]->getImage(), image("door_closed"));
    // Names that find no door or sprite do nothing.
    lua("car:openDoors(false, 'front') car:openDoors(false, 'nobody') car:showChild('nobody', false)");
    EXPECT_EQ(v->getDoors()[0]->getImage(), image("door_open"));
    lua("car:showChild('roof', true) car:showChild('front', false)");
    EXPECT_TRUE(v->findChild("roof", true)->isVisible());
    EXPECT_FALSE(v->getWheels()[0]->isVisible());
}

TEST_F(VehicleTest, ATypeThatNamesNothingGivesAVehicleWithoutParts) {
    for (const char* fields : {"vehicleType = 'bus'", "", "vehicleType = 7"}) {
        QV::SmartPtr<Vehicle> v = car(fields);
        ASSERT_NE(v, nullptr) << fields;
        EXPECT_EQ(v->getWheels().size(), 0) << fields;
        EXPECT_EQ(v->getFirstChild(), nullptr) << fields;
        v->setX(5.0f);
        v->tick(16);
    }
    lua("vehicles = nil");
    EXPECT_NE(car(), nullptr);
}

}  // namespace
