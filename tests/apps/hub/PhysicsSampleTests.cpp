// The sample physics scene: after a few seconds its picture shows water and crates in the basin.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "PhysicsSample.h"
#include "platform/engine/Texture2D.h"
#include "support/EngineHarness.h"

namespace {

class PhysicsSampleTest : public Orbina::Testing::EngineTest {};

} // namespace

// Runs the sample, reads its picture back through the engine's own decoder and counts pixels by
// colour, with wide limits in place of an exact image.
TEST_F(PhysicsSampleTest, ThePictureShowsWaterAndCratesOnTheBackground) {
    const auto png = Harness().Root() / "sample.png";
    const std::size_t particles = PhysicsSample::Run(png, 1.0);
    EXPECT_GT(particles, 200u);
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Engine::Texture2D picture(2, 2);
    // The size and pixel checks need a decoded picture, so a failure here ends the test.
    ASSERT_TRUE(picture.LoadImage(bytes));
    ASSERT_EQ(picture.Width(), 640);
    ASSERT_EQ(picture.Height(), 480);
    int water = 0, wood = 0, background = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const Engine::Color c = picture.GetPixel(x, y);
            // The three colour ranges do not overlap, so a pixel counts at most once: water needs
            // blue above 0.5, wood below 0.4 with red above 0.6, background red below 0.15.
            water += c.b > 0.5f && c.b > c.r + 0.2f;
            wood += c.r > 0.6f && c.g > 0.35f && c.g < 0.7f && c.b < 0.4f;
            background += c.r < 0.15f && c.g < 0.15f && c.b < 0.2f;
        }
    // Of 307200 pixels, more than 6144 must be water and more than 76800 background.
    EXPECT_GT(water, 640 * 480 / 50);
    EXPECT_GT(wood, 500);
    EXPECT_GT(background, 640 * 480 / 4);
}
