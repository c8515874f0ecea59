#pragma once
// A node of the clipper's two doubly linked rings at once: ring A (the clipped polygon) through
// PrevCliped/NextCliped and ring B (the clip polygon) through PrevClip/NextClip. Vertex nodes sit in
// one ring only; crossing nodes sit in both, and a trace can change rings there. The links do not
// own: the nodes of one clipping call are owned by the clipper and dropped with it.

#include <cmath>
#include <utility>

#include "geometry/Vector2D.h"

namespace Orbina::Modules::External::Slice2D {

template <typename T>
class DbNode {
public:
    DbNode() = default;
    explicit DbNode(T data) : data_(std::move(data)) {}

    const T& Data() const { return data_; }
    void SetData(T data) { data_ = std::move(data); }

    DbNode* PrevCliped() const { return prevCliped_; }
    void SetPrevCliped(DbNode* node) { prevCliped_ = node; }
    DbNode* NextCliped() const { return nextCliped_; }
    void SetNextCliped(DbNode* node) { nextCliped_ = node; }

    DbNode* PrevClip() const { return prevClip_; }
    void SetPrevClip(DbNode* node) { prevClip_ = node; }
    DbNode* NextClip() const { return nextClip_; }
    void SetNextClip(DbNode* node) { nextClip_ = node; }

private:
    T data_{};
    DbNode* prevCliped_ = nullptr;
    DbNode* nextCliped_ = nullptr;
    DbNode* prevClip_ = nullptr;
    DbNode* nextClip_ = nullptr;
};

// Orders crossing nodes along an edge of ring A (by crossA) or of ring B (by crossB), ascending:
// 1 when the first is greater, 0 when equal, otherwise -1.
struct DbNodeComparer {
    static int CompareCrossA(const DbNode<Vector2D>* a, const DbNode<Vector2D>* b) {
        return Compare(a->Data().crossA, b->Data().crossA);
    }
    static int CompareCrossB(const DbNode<Vector2D>* a, const DbNode<Vector2D>* b) {
        return Compare(a->Data().crossB, b->Data().crossB);
    }

    // Strict weak orders for sorting: like the comparisons above, with NaN parameters (from
    // zero-length edges) placed after every number so that sorting stays well-defined.
    static bool LessCrossA(const DbNode<Vector2D>* a, const DbNode<Vector2D>* b) {
        return Less(a->Data().crossA, b->Data().crossA);
    }
    static bool LessCrossB(const DbNode<Vector2D>* a, const DbNode<Vector2D>* b) {
        return Less(a->Data().crossB, b->Data().crossB);
    }

private:
    static int Compare(float a, float b) { return a > b ? 1 : (a == b ? 0 : -1); }
    static bool Less(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }
};

} // namespace Orbina::Modules::External::Slice2D
