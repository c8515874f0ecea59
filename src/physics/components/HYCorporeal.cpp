/*
 * Keeps a shape's editable point list and turns it into native polygon shapes. Point edits take
 * positions relative to the object, convert them to local points and write them into the shared
 * list, which is made when first needed. GetPolyShape works on a transformed copy of that list: a
 * crossing outline is swapped for a default one, small convex outlines go straight to the native
 * side, and the rest are decomposed, with extra pieces handed to the subclass through
 * InitialiseWithShape.
 */
#include "physics/components/HYCorporeal.h"

#include <algorithm>

#include "geometry/PolygonDecomposerAPI.h"
#include "physics/api/HYAPIShape.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Physics {

namespace {

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// With three points, index 3 passes for an insert (endAllowed) but throws for an edit or removal.
std::size_t CheckedIndex(std::int32_t index, std::size_t size, bool endAllowed) {
    if (index < 0 || static_cast<std::size_t>(index) > size ||
        (!endAllowed && static_cast<std::size_t>(index) == size))
        throw Runtime::ArgumentOutOfRangeException("The point index lies outside the point list.");
    return static_cast<std::size_t>(index);
}

// The layout is the point count followed by x, y pairs, so a triangle gives seven floats starting
// with 3.
std::vector<float> VertexArrayOf(const Geometry::Vertices& piece) {
    std::vector<float> array;
    array.reserve(piece.size() * 2 + 1);
    array.push_back(static_cast<float>(piece.size()));
    for (const Engine::Vector2& p : piece) {
        array.push_back(p.x);
        array.push_back(p.y);
    }
    return array;
}

} // namespace

void HYCorporeal::DefinePoints(const PlanePolygon& points) {
    if (!AcceptsPoints())
        return;
    PlanePolygon copy = points; // the caller may hand in this component's own list
    EditableList() = std::move(copy);
}

void HYCorporeal::RefreshPoints(PlanePolygonPtr list) {
    if (AcceptsPoints())
        pointsList = std::move(list);
}

PlanePolygon& HYCorporeal::EditableList() {
    if (!pointsList)
        pointsList = std::make_shared<PlanePolygon>();
    return *pointsList;
}

// With the object at (10, 0), unrotated and at scale 2, pos (4, 0) becomes world (14, 0) and is
// stored as local (2, 0).
Engine::Vector3 HYCorporeal::LocalPointOf(const Engine::Vector3& pos) const {
    auto transform = Transform().Lock();
    return transform->InverseTransformPoint(transform->Position() + pos);
}

void HYCorporeal::EditPoint(std::int32_t index, const Engine::Vector3& pos) {
    PlanePolygon& list = EditableList();
    list[CheckedIndex(index, list.size(), false)] = LocalPointOf(pos);
}

void HYCorporeal::EmptyPoints() {
    EditableList().clear();
}

void HYCorporeal::RemovePoint(std::int32_t index) {
    PlanePolygon& list = EditableList();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(index, list.size(), false)));
}

void HYCorporeal::AddPoint(const Engine::Vector3& pos) {
    EditableList().push_back(LocalPointOf(pos));
}

void HYCorporeal::InsertPoint(std::int32_t index, const Engine::Vector3& pos) {
    PlanePolygon& list = EditableList();
    const std::size_t at = CheckedIndex(index, list.size(), true);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), LocalPointOf(pos));
}

NativeHandle HYCorporeal::GetPolyShape(std::int32_t NumberOfSides, float radius, const Engine::Vector3& tran,
                                       bool addPieces) {
    auto transform = Transform().Lock();
    PlanePolygonPtr points = pointsList;
    // Points are generated only for a null list; an empty list goes on as it is.
    if (!points) {
        points = std::make_shared<PlanePolygon>(HYShapeTools::makePolyPoints(NumberOfSides, radius));
        if (addPieces)
            pointsList = points;
    }
    PlanePolygon copy = HYShapeTools::TransformPoints(*transform, tran, *points);
    if (HYShapeTools::CheckComplex(copy)) {
        LogComplex();
        // Only the working copy is replaced; pointsList keeps the crossing points.
        copy = HYShapeTools::TransformPoints(*transform, tran, HYShapeTools::makePolyPoints(4, 1.0f));
    }
    if (!HYShapeTools::CheckAntiClockwise(copy))
        std::reverse(copy.begin(), copy.end());
    // Stored after the replacement and the reversal, so it matches the outline that is really
    // used.
    if (addPieces)
        PointsCopy = copy;
    if (copy.size() <= 8 && HYShapeTools::CheckConvex(copy))
        return HYAPIShape::GetPolygonShapeDef(HYShapeTools::GetfloatArray(copy));

    auto outline = std::make_shared<Geometry::Vertices>();
    outline->reserve(copy.size());
    for (const Engine::Vector3& p : copy)
        outline->emplace_back(p.x, p.y);
    const auto pieces = Geometry::PolygonDecomposerAPI::DecomposePolygon(outline);
    if (pieces.empty())
        return nullptr;
    if (addPieces && pieces.size() > 1) {
        // Piece 0 is left for the caller, so the loop starts at 1. The extra objects are created
        // before the caller makes the main one, so whatever InitialiseWithShape reads must be set
        // before this method is called.
        SubPtrs.emplace();
        for (std::size_t i = 1; i < pieces.size(); ++i)
            InitialiseWithShape(HYAPIShape::GetPolygonShapeDef(VertexArrayOf(*pieces[i])));
    }
    return HYAPIShape::GetPolygonShapeDef(VertexArrayOf(*pieces[0]));
}

} // namespace Orbina::Physics
