#include "geometry/WeilerAthertonClipper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "geometry/Geometric.h"
#include "geometry/SegmentCrossing.h"
#include "geometry/SliceMath.h"
#include "geometry/Winding.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::External::Slice2D {

using Engine::Vector3;
using MathLib::Geometric;

namespace {

// Crossing nodes closer than this (squared) to a neighbour in a traced polygon are dropped.
constexpr float kNearDuplicateSqr = 0.00005f;

inline const Vector3& NextPoint(const PlanePolygon& poly, std::size_t i) {
    return poly[i + 1 == poly.size() ? 0 : i + 1];
}

inline float SqrLength3(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Whether two edges are parallel as the engine's angle between their 3D vectors (start minus end)
// judges it: exactly 0 or exactly 180 degrees.
bool EdgesParallel(const WeilerAthertonClipper::EdgeVector& a, const WeilerAthertonClipper::EdgeVector& b) {
    // Almost every pair is far from parallel. When dot^2 is clearly below |a|^2 |b|^2, the engine's
    // rounded cosine is clearly below 1 in size (its error is a few units in the last place), its
    // arc cosine is neither 0 nor 180 degrees, and the square root, division and arc cosine can be
    // skipped.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const float product = a.sqrLength * b.sqrLength;
    if (product > 1e-28f && dot * dot < product * 0.9999f) {
        return false;
    }
    const float angle = Vector3::Angle(Vector3(a.x, a.y, a.z), Vector3(b.x, b.y, b.z));
    return angle == 0.0f || angle == 180.0f;
}

// The duplicate test compares points by the squared length of their difference being exactly 0. For
// finite coordinates that are 0 or at least 1e-10 in size that is exact equality of x and y (no
// difference of two such floats can underflow when squared), so the points can be sorted and
// searched; other polygons are compared pairwise by the formula itself.
struct PointKeys {
    bool built = false;
    bool exact = true;
    std::vector<std::pair<float, float>> sorted;
};

bool ExactCoordinate(float c) {
    return std::isfinite(c) && (c == 0.0f || std::fabs(c) >= 1e-10f);
}

void BuildKeys(const WeilerAthertonClipper::NodePolygon& polygon, PointKeys& keys) {
    if (keys.built) {
        return;
    }
    keys.built = true;
    keys.sorted.clear();
    keys.sorted.reserve(polygon.size());
    for (const auto* node : polygon) {
        const float x = node->Data().x;
        const float y = node->Data().y;
        if (!ExactCoordinate(x) || !ExactCoordinate(y)) {
            keys.exact = false;
        }
        keys.sorted.emplace_back(x + 0.0f, y + 0.0f); // + 0 turns -0 into 0, which it equals
    }
    if (keys.exact) {
        std::sort(keys.sorted.begin(), keys.sorted.end());
    }
}

bool SamePoint(const Vector2D& a, const Vector2D& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy == 0.0f;
}

// Every node of p has a node of q at the same point.
bool Covers(const WeilerAthertonClipper::NodePolygon& p, PointKeys& pKeys,
            const WeilerAthertonClipper::NodePolygon& q, PointKeys& qKeys) {
    BuildKeys(p, pKeys);
    BuildKeys(q, qKeys);
    if (pKeys.exact && qKeys.exact) {
        for (const auto* node : p) {
            const std::pair<float, float> key(node->Data().x + 0.0f, node->Data().y + 0.0f);
            if (!std::binary_search(qKeys.sorted.begin(), qKeys.sorted.end(), key)) {
                return false;
            }
        }
        return true;
    }
    for (const auto* node : p) {
        bool found = false;
        for (const auto* other : q) {
            if (SamePoint(node->Data(), other->Data())) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// No polygon repeats a point (by the duplicate test's own comparison). Then covering is symmetric
// between polygons of one size, so the duplicate check keeps the first of each ring, however many
// copies of it follow.
bool AllPointsDistinct(const std::vector<WeilerAthertonClipper::NodePolygon>& polys) {
    PointKeys keys;
    for (const auto& polygon : polys) {
        keys = PointKeys();
        BuildKeys(polygon, keys);
        if (!keys.exact || std::adjacent_find(keys.sorted.begin(), keys.sorted.end()) != keys.sorted.end()) {
            return false;
        }
    }
    return true;
}

} // namespace

WeilerAthertonClipper::Node* WeilerAthertonClipper::NewNode(const Vector2D& data) {
    if (usedNodes_ == chunks_.size() * kChunkSize) {
        chunks_.push_back(std::make_unique<Node[]>(kChunkSize));
    }
    Node* node = &chunks_[usedNodes_ / kChunkSize][usedNodes_ % kChunkSize];
    ++usedNodes_;
    *node = Node(data);
    return node;
}

void WeilerAthertonClipper::Reset(std::size_t verticesA, std::size_t verticesB) {
    Release();
    // One list per edge; the lists keep their capacity from call to call.
    intersectList1.resize(verticesA);
    intersectList2.resize(verticesB);
}

void WeilerAthertonClipper::Release() {
    tmpResult.clear();
    for (auto& list : intersectList1) {
        list.clear();
    }
    for (auto& list : intersectList2) {
        list.clear();
    }
    inList.clear();
    outList.clear();
    remove.clear();
    v = Vector2D();
    usedNodes_ = 0;
}

void WeilerAthertonClipper::DiscoverCrossings(const PlanePolygon& a, const PlanePolygon& b) {
    // Overlap nodes go alternately to the IN and the OUT list over the whole run.
    bool overlapIn = true;
    auto addOverlap = [&](std::size_t d, std::size_t e, const Vector2D& record) {
        Node* node = NewNode(record);
        (overlapIn ? inList : outList).push_back(node);
        overlapIn = !overlapIn;
        intersectList1[d].push_back(node);
        intersectList2[e].push_back(node);
    };
    auto edgeVectors = [](const PlanePolygon& poly, std::vector<EdgeVector>& out) {
        out.clear();
        out.reserve(poly.size());
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Vector3& p = poly[i];
            const Vector3& q = NextPoint(poly, i);
            EdgeVector v{p.x - q.x, p.y - q.y, p.z - q.z, 0.0f};
            v.sqrLength = v.x * v.x + v.y * v.y + v.z * v.z;
            out.push_back(v);
        }
    };
    edgeVectors(a, edgesA_);
    edgeVectors(b, edgesB_);
    for (std::size_t d = 0; d < a.size(); ++d) {
        const Vector3& a1 = a[d];
        const Vector3& a2 = NextPoint(a, d);
        for (std::size_t e = 0; e < b.size(); ++e) {
            const Vector3& b1 = b[e];
            const Vector3& b2 = NextPoint(b, e);
            // Geometric::LineLine, inline.
            if (Orbina::Geometry::Detail::ProperCrossing(a1, a2, b1, b2)) {
                v = SliceMath::GetCrossPoint(a1, a2, b1, b2);
                if (v.type == IntersectionType::NONE) {
                    // The proper-crossing test and the edge parameters disagree at an edge end: there
                    // is no usable crossing point, so the pair is left out rather than threaded into
                    // the rings at (0, 0).
                    continue;
                }
                Node* node = NewNode(v);
                (v.type == IntersectionType::OUT ? outList : inList).push_back(node);
                intersectList1[d].push_back(node);
                intersectList2[e].push_back(node);
            } else if (EdgesParallel(edgesA_[d], edgesB_[e])) {
                // Edges along each other: every end point on the other edge becomes an overlap node.
                // The parameters are squared distance ratios.
                if (Geometric::PointInLine(a1, b1, b2)) {
                    addOverlap(d, e, Vector2D(a1.x, a1.y, 0.0f, SqrLength3(a1, b1) / SqrLength3(b2, b1)));
                }
                if (Geometric::PointInLine(b1, a1, a2)) {
                    addOverlap(d, e, Vector2D(b1.x, b1.y, SqrLength3(b1, a1) / SqrLength3(a2, a1), 0.0f));
                }
                if (Geometric::PointInLine(a2, b1, b2)) {
                    addOverlap(d, e, Vector2D(a2.x, a2.y, 1.0f, SqrLength3(a2, b1) / SqrLength3(b2, b1)));
                }
                if (Geometric::PointInLine(b2, a1, a2)) {
                    addOverlap(d, e, Vector2D(b2.x, b2.y, SqrLength3(b2, a1) / SqrLength3(a2, a1), 1.0f));
                }
            }
        }
    }
}

WeilerAthertonClipper::Node* WeilerAthertonClipper::BuildRingA(const PlanePolygon& a) {
    Node* first = nullptr;
    Node* last = nullptr;
    auto append = [&](Node* node) {
        if (last != nullptr) {
            last->SetNextCliped(node);
            node->SetPrevCliped(last);
        } else {
            first = node;
        }
        last = node;
    };
    for (std::size_t d = 0; d < a.size(); ++d) {
        append(NewNode(Vector2D(a[d].x, a[d].y)));
        auto& crossings = intersectList1[d];
        std::stable_sort(crossings.begin(), crossings.end(), DbNodeComparer::LessCrossA);
        for (Node* node : crossings) {
            append(node);
        }
    }
    if (first != nullptr) {
        first->SetPrevCliped(last);
        last->SetNextCliped(first);
    }
    return first;
}

WeilerAthertonClipper::Node* WeilerAthertonClipper::BuildRingB(const PlanePolygon& b) {
    Node* first = nullptr;
    Node* last = nullptr;
    auto append = [&](Node* node) {
        if (last != nullptr) {
            last->SetNextClip(node);
            node->SetPrevClip(last);
        } else {
            first = node;
        }
        last = node;
    };
    for (std::size_t e = 0; e < b.size(); ++e) {
        append(NewNode(Vector2D(b[e].x, b[e].y)));
        auto& crossings = intersectList2[e];
        std::stable_sort(crossings.begin(), crossings.end(), DbNodeComparer::LessCrossB);
        for (Node* node : crossings) {
            append(node);
        }
    }
    if (first != nullptr) {
        first->SetPrevClip(last);
        last->SetNextClip(first);
    }
    return first;
}

bool WeilerAthertonClipper::Trace(Node* start, bool unionTrace, std::size_t maxNodes, NodePolygon& polygon,
                                  std::vector<Node*>& onRingA) const {
    polygon.clear();
    onRingA.clear();
    bool onA = true;
    Node* current = start;
    do {
        // A closed trace visits every node of the rings at most once; a longer one never comes back.
        if (polygon.size() == maxNodes) {
            return false;
        }
        polygon.push_back(current);
        if (onA) {
            onRingA.push_back(current);
        }
        Node* next = onA ? current->PrevCliped() : (unionTrace ? current->PrevClip() : current->NextClip());
        if (next == nullptr) {
            return false;
        }
        if (next->Data().type != IntersectionType::NONE) {
            onA = !onA;
        }
        current = next;
    } while (current != start);
    // Back at the start node, but the walk only repeats itself from here when it arrived going on
    // along ring A, as it set out: otherwise the start nodes it passed are not covered.
    if (!onA) {
        onRingA.clear();
    }
    return true;
}

bool WeilerAthertonClipper::TraceAll(bool unionTrace, std::size_t maxNodes, bool skipCovered,
                                     std::size_t& stopped) {
    // The walk is determined by the node and the ring it goes on along. A start node that a closed
    // walk through distinct nodes already left along ring A would trace the same ring again from
    // another node: a copy that the duplicate check drops.
    std::unordered_set<const Node*> covered;
    std::unordered_set<const Node*> seen;
    std::vector<Node*> onRingA;
    bool skipped = false;
    for (Node* start : inList) {
        if (skipCovered && covered.count(start) != 0) {
            skipped = true;
            continue;
        }
        NodePolygon polygon;
        if (!Trace(start, unionTrace, maxNodes, polygon, onRingA)) {
            ++stopped;
            continue;
        }
        if (skipCovered) {
            // A walk that passed a node twice would, started from that node, close early.
            seen.clear();
            bool distinct = true;
            for (const Node* node : polygon) {
                if (!seen.insert(node).second) {
                    distinct = false;
                    break;
                }
            }
            if (distinct) {
                covered.insert(onRingA.begin(), onRingA.end());
            }
        }
        OptimizePolygon(polygon);
        if (polygon.size() > 2) {
            tmpResult.push_back(std::move(polygon));
        }
    }
    return skipped;
}

std::vector<PlanePolygonPtr> WeilerAthertonClipper::WeilerAtherton(const PlanePolygonPtr& cliped,
                                                                   const PlanePolygonPtr& clip,
                                                                   PolyCollectionType collectionType) {
    if (!cliped) {
        throw Runtime::ArgumentNullException("cliped");
    }
    if (!clip) {
        throw Runtime::ArgumentNullException("clip");
    }
    PlanePolygon& a = *cliped;
    PlanePolygon& b = *clip;
    if (!Orbina::Geometry::CheckAntiClockwise(a)) {
        std::reverse(a.begin(), a.end());
    }
    if (!Orbina::Geometry::CheckAntiClockwise(b)) {
        std::reverse(b.begin(), b.end());
    }

    Reset(a.size(), b.size());
    DiscoverCrossings(a, b);
    if (inList.empty() || inList.size() != outList.size()) {
        Release();
        return {cliped};
    }

    BuildRingA(a);
    BuildRingB(b);
    const std::size_t totalNodes = usedNodes_;

    if (collectionType == PolyCollectionType::AUNIONB || collectionType == PolyCollectionType::ASUBB) {
        const bool unionTrace = collectionType == PolyCollectionType::AUNIONB;
        std::size_t stopped = 0;
        // Skipping the start nodes of rings already traced leaves the result as it is only while
        // the duplicate check below sees no polygon with a repeated point; otherwise everything is
        // traced again, from every start node.
        if (TraceAll(unionTrace, totalNodes, true, stopped) && !AllPointsDistinct(tmpResult)) {
            tmpResult.clear();
            stopped = 0;
            TraceAll(unionTrace, totalNodes, false, stopped);
        }
        if (stopped > 0) {
            Engine::Debug::LogWarning("WeilerAtherton: " + std::to_string(stopped) +
                                      " trace(s) did not come back to their start within " +
                                      std::to_string(totalNodes) + " nodes; their polygons are dropped");
        }
    }
    FinalCheckDuplicate(tmpResult);

    // Exact repeats (an overlap node on a vertex) would be zero-length edges: they are dropped here,
    // and a polygon left with fewer than three points goes with them.
    std::vector<PlanePolygonPtr> result;
    result.reserve(tmpResult.size());
    for (const NodePolygon& polygon : tmpResult) {
        auto points = std::make_shared<PlanePolygon>();
        points->reserve(polygon.size());
        for (const Node* node : polygon) {
            const float x = node->Data().x;
            const float y = node->Data().y;
            if (!points->empty() && points->back().x == x && points->back().y == y) {
                continue;
            }
            points->emplace_back(x, y, 0.0f);
        }
        while (points->size() > 1 && points->back().x == points->front().x &&
               points->back().y == points->front().y) {
            points->pop_back();
        }
        if (points->size() > 2) {
            result.push_back(std::move(points));
        }
    }
    Release();
    return result;
}

void WeilerAthertonClipper::OptimizePolygon(NodePolygon& polygon) {
    const std::size_t n = polygon.size();
    if (n == 0) {
        return;
    }
    auto sqrDistance = [](const Node* p, const Node* q) {
        const float dx = p->Data().x - q->Data().x;
        const float dy = p->Data().y - q->Data().y;
        return dx * dx + dy * dy;
    };
    std::unordered_map<const Node*, std::size_t> marked;
    for (std::size_t k = 0; k < n; ++k) {
        const Node* node = polygon[k];
        const IntersectionType type = node->Data().type;
        if (type != IntersectionType::IN && type != IntersectionType::OUT) {
            continue;
        }
        const Node* prev = polygon[k == 0 ? n - 1 : k - 1];
        const Node* next = polygon[k + 1 == n ? 0 : k + 1];
        if (sqrDistance(node, prev) < kNearDuplicateSqr || sqrDistance(node, next) < kNearDuplicateSqr) {
            ++marked[node];
        }
    }
    if (marked.empty()) {
        return;
    }
    // Each mark removes the first remaining occurrence of its node.
    NodePolygon kept;
    kept.reserve(n);
    for (Node* node : polygon) {
        auto it = marked.find(node);
        if (it != marked.end() && it->second > 0) {
            --it->second;
            continue;
        }
        kept.push_back(node);
    }
    polygon = std::move(kept);
}

void WeilerAthertonClipper::FinalCheckDuplicate(std::vector<NodePolygon>& polys) {
    std::vector<PointKeys> keys(polys.size());
    for (std::size_t i = 0; i < polys.size(); ++i) {
        remove.clear();
        for (std::size_t q = 0; q < polys.size(); ++q) {
            if (q == i || polys[q].size() != polys[i].size()) {
                continue;
            }
            if (Covers(polys[i], keys[i], polys[q], keys[q])) {
                remove.push_back(q);
            }
        }
        for (auto it = remove.rbegin(); it != remove.rend(); ++it) {
            polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(*it));
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }
    remove.clear();
}

} // namespace Orbina::Modules::External::Slice2D
