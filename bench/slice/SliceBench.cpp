// Times one SliceManager.Slice over N bodies with K holes each (a band across every body, which
// cuts each in two and crosses some of its holes), beside Clipper cutting the same outlines and
// holes by the same band. Each round builds a fresh scene (not timed); the rounds alternate the two
// sides, A B A B, and the medians and their ratio are printed.
//
//   slice_bench [--quick]

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "../support/Interleaved.h"
#include "geometry/slice/SliceManager.h"
#include "geometry/slice/Slicer2D.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace {

using Orbina::Geometry::PlanePolygon;
using Orbina::Modules::External::Slice2D::SliceManager;
using Orbina::Modules::External::Slice2D::Slicer2D;
namespace Physics = Orbina::Physics;
using Clock = std::chrono::steady_clock;

// Outline, holes and band are built from this shape for both sides, so the two timings cut the
// same geometry. Corners run counter-clockwise while x0 < x1 and y0 < y1, and the first corner is
// not repeated at the end.
PlanePolygon Rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

// Body i: a 4 x 4 square at (6 i, 0) with K holes of 0.6 x 0.6 in rows, in local space.
std::vector<PlanePolygon> BodyPolygons(int holes) {
    // The outline comes first and the holes after it, all wound the same way.
    std::vector<PlanePolygon> polys{Rect(-2, -2, 2, 2)};
    const int perRow = 5;
    for (int k = 0; k < holes; ++k) {
        // Columns and rows are 0.75 apart, leaving 0.15 between holes. Hole 7 is column 2, row 1,
        // so its lower left corner is (-0.1, -0.85).
        const float x = -1.6f + 0.75f * (k % perRow);
        const float y = -1.6f + 0.75f * (k / perRow);
        polys.push_back(Rect(x, y, x + 0.6f, y + 0.6f));
    }
    return polys;
}

// The band across every body.
PlanePolygon Band(int bodies) {
    // Bodies span y -2 to 2, so each is left with a part below -0.3 and one above 0.2. With 20
    // holes the band meets the rows starting at y -0.85 and -0.1; with 5 the only row ends at
    // -1.0, below it.
    return Rect(-3, -0.3f, 6.0f * bodies, 0.2f);
}

double TimeSlice(int bodies, int holes) {
    Engine::Player player;
    Engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
    auto physics = Engine::GameObject::Create("HYManager").Lock();
    physics->SetActive(false);
    auto world = physics->AddComponent<Physics::HYManager>().Lock();
    physics->SetActive(true);
    auto manager = Engine::GameObject::Create("SliceManager").Lock()->AddComponent<SliceManager>().Lock();
    auto texture = std::make_shared<Engine::Texture2D>(512, 512);
    for (int i = 0; i < bodies; ++i) {
        auto object = Engine::GameObject::Create("body").Lock();
        object->Transform()->SetPosition({6.0f * i, 0, 0});
        auto body = object->AddComponent<Physics::HYBody>().Lock();
        for (const PlanePolygon& p : BodyPolygons(holes)) {
            auto chain = object->AddComponent<Physics::HYFixtureChainShape>().Lock();
            // The points do not repeat the first corner, so the loop flag is what closes the
            // outline.
            chain->IsLoop = true;
            *chain->pointsList = p;
        }
        object->AddComponent<Engine::MeshFilter>();
        object->AddComponent<Engine::MeshRenderer>();
        object->AddComponent<Slicer2D>().Lock()->mainTexture = texture;
        body->Initialise(*world);
    }
    player.Step(1.0f / 60.0f); // the slicers start: registered and rendered
    const PlanePolygon band = Band(bodies);
    const auto start = Clock::now();
    const bool cut = manager->Slice(band, 1);
    // The clock is read before the result is checked, which keeps the warning's output out of the
    // measurement.
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (!cut)
        std::fprintf(stderr, "slice_bench: the band cut nothing\n");
    return micros;
}

// Clipper works on integers, so coordinates are scaled by 1000 and rounded: x = -1.6 with dx = 6
// becomes 4400. dx does here what the Transform position does for the other side; the band is
// already in world space and takes 0.
ClipperLib::Path ToPath(const PlanePolygon& p, float dx) {
    ClipperLib::Path path;
    for (const auto& v : p)
        path.emplace_back(std::llround((v.x + dx) * 1000.0), std::llround(v.y * 1000.0));
    return path;
}

double TimeClipper(int bodies, int holes) {
    std::vector<ClipperLib::Paths> subjects;
    for (int i = 0; i < bodies; ++i) {
        ClipperLib::Paths paths;
        for (const PlanePolygon& p : BodyPolygons(holes))
            paths.push_back(ToPath(p, 6.0f * i));
        subjects.push_back(paths);
    }
    // Conversion to integer paths ends here, before the clock starts; setting up a Clipper for
    // each body is timed.
    const ClipperLib::Path band = ToPath(Band(bodies), 0);
    std::size_t pieces = 0;
    const auto start = Clock::now();
    for (const auto& subject : subjects) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        clipper.AddPath(band, ClipperLib::ptClip, true);
        ClipperLib::Paths out;
        // Holes wind the same way as the outline, so even-odd filling is what makes them empty: a
        // point in a hole lies inside two contours. Non-zero filling would fill them in.
        clipper.Execute(ClipperLib::ctDifference, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        pieces += out.size();
    }
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (pieces == 0)
        std::fprintf(stderr, "slice_bench: Clipper cut nothing\n");
    return micros;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = Orbina::Bench::TakeFlag(argc, argv, "--quick");
    Engine::Debug::SetStdoutEnabled(false);
    // Odd counts give the median a true middle sample, such as index 7 of 15.
    const int rounds = quick ? 3 : 15;
    std::printf("%-8s %-6s %14s %14s %8s\n", "bodies", "holes", "Slice (us)", "Clipper (us)", "ratio");
    for (int bodies : {1, 8, 32}) {
        for (int holes : {0, 5, 20}) {
            std::vector<double> slice, clipper;
            // Alternating spreads slow drifts in machine speed over both sides.
            for (int r = 0; r < rounds; ++r) {
                slice.push_back(TimeSlice(bodies, holes));
                clipper.push_back(TimeClipper(bodies, holes));
            }
            const double a = Orbina::Bench::Median(slice);
            const double b = Orbina::Bench::Median(clipper);
            // A ratio above 1.0 means Slice took longer: 300 us against 100 us prints 3.0.
            std::printf("%-8d %-6d %14.1f %14.1f %8.1f\n", bodies, holes, a, b, a / b);
        }
    }
    return 0;
}
