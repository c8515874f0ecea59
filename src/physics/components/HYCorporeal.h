#pragma once
// The base of every physics component that carries an editable point list: fixtures and particle
// groups. The list is in the object's local space and shared, not copied: whoever holds it (the
// slicer, a script) sees every edit, and RefreshPoints hands the component another list object.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/PlanePolygon.h"
#include "physics/components/HYShapeTools.h"
#include "physics/components/HYThing.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYCorporeal : public HYThing {
public:
    // The scene editor's point-editing state; nothing at run time reads it.
    bool Drawing = false;
    bool drawingfirstpoint = false;
    float ClosestDist = 0.0f;
    bool EditMe = true;
    // The polygon outline is drawn open.
    bool DontDrawLoop = false;
    // The shape's points in the object's local space; null when the object has no list at all.
    PlanePolygonPtr pointsList = std::make_shared<PlanePolygon>();
    // The points as last sent to the native side: offsets from the object's position with the
    // object's rotation and scale applied.
    PlanePolygon PointsCopy;
    // The extra native objects made when one shape becomes several; absent until needed.
    std::optional<std::vector<NativeHandle>> SubPtrs;

    // The live list, not a copy.
    virtual PlanePolygonPtr GetPoints() { return pointsList; }
    // Kinds whose points are given from outside (AcceptsPoints): the list is emptied and takes the
    // local points given. Other kinds ignore the call.
    virtual void DefinePoints(const PlanePolygon& points);
    // Kinds whose points are given from outside: the list becomes `list` itself.
    virtual void RefreshPoints(PlanePolygonPtr list);
    // Positions are offsets from the object's world position, stored as local points.
    virtual void EditPoint(std::int32_t index, const Engine::Vector3& pos);
    virtual void EmptyPoints();
    virtual void RemovePoint(std::int32_t index);
    virtual void AddPoint(const Engine::Vector3& pos);
    virtual void InsertPoint(std::int32_t index, const Engine::Vector3& pos);
    // Adds one extra native object made from the shape.
    virtual void InitialiseWithShape(NativeHandle shape) = 0;
    virtual void LogComplex() {}

    // The native polygon shape of the point list (made from NumberOfSides and radius when there is
    // no list), taken to world offsets from tran. A self-crossing list is logged and replaced by a
    // square on its corner; a clockwise one is reversed; one of more than 8 points or a concave one
    // is decomposed into convex pieces and the first piece's shape returned. With addPieces, the
    // other pieces become extra native objects (InitialiseWithShape) and a missing list is stored;
    // without, nothing but the shape is made.
    NativeHandle GetPolyShape(std::int32_t NumberOfSides, float radius, const Engine::Vector3& tran,
                              bool addPieces = true);

protected:
    // Whether DefinePoints and RefreshPoints apply to this kind.
    virtual bool AcceptsPoints() const { return false; }
    // The list for editing: the point list, made empty first when the object has none.
    PlanePolygon& EditableList();
    Engine::Vector3 LocalPointOf(const Engine::Vector3& pos) const;
};

ORBINA_TYPE(HYCorporeal, "Orbina.Physics.HYCorporeal", "orbina_physics_components") {
    t.Base<HYThing>();
    ORBINA_FIELD(DontDrawLoop);
    ORBINA_FIELD(pointsList);
    ORBINA_FIELD(PointsCopy);
    ORBINA_METHOD(GetPoints);
    ORBINA_METHOD(DefinePoints);
    ORBINA_METHOD(RefreshPoints);
    ORBINA_METHOD(EditPoint);
    ORBINA_METHOD(EmptyPoints);
    ORBINA_METHOD(RemovePoint);
    ORBINA_METHOD(AddPoint);
    ORBINA_METHOD(InsertPoint);
}

} // namespace Orbina::Physics
