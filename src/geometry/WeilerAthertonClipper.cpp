#include "geometry/WeilerAthertonClipper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "geometry/EdgeSweep.h"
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

// Up to this many result polygons the duplicate check compares every pair: indexing their points
// would cost more.
constexpr std::size_t kFewPolygons = 32;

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

// A point's exact coordinates as one hash key; + 0 turns -0 into 0, the same point.
std::uint64_t PointKey(float x, float y) {
    const float px = x + 0.0f;
    const float py = y + 0.0f;
    std::uint32_t bx = 0;
    std::uint32_t by = 0;
    std::memcpy(&bx, &px, sizeof bx);
    std::memcpy(&by, &py, sizeof by);
    return (static_cast<std::uint64_t>(bx) << 32) | by;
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

inline bool SameXY(const Vector3& p, const Vector3& q) {
    return p.x == q.x && p.y == q.y;
}

// No repeated point, no edge folding back onto its neighbour, and no edge meeting a non-adjacent
// edge: what the tracing at shared points takes for granted.
bool IsSimple(const PlanePolygon& poly, Orbina::Geometry::Detail::EdgeSweep& sweep) {
    const std::size_t n = poly.size();
    if (n < 3) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3& p1 = poly[i];
        const Vector3& p2 = NextPoint(poly, i);
        const Vector3& p3 = NextPoint(poly, i + 1 == n ? 0 : i + 1);
        // The next edge shares p2; neither far end may lie on the other edge.
        if (SameXY(p1, p2) || Geometric::PointInLine(p3, p1, p2) || Geometric::PointInLine(p1, p2, p3)) {
            return false;
        }
    }
    auto meet = [&](std::size_t i, std::size_t j) {
        if (j < i + 2 || (i == 0 && j + 1 == n)) {
            return false; // the same or an adjacent edge (the closing edge is adjacent to the first)
        }
        const Vector3& p1 = poly[i];
        const Vector3& p2 = NextPoint(poly, i);
        const Vector3& q1 = poly[j];
        const Vector3& q2 = NextPoint(poly, j);
        return Geometric::LineLine(p1, p2, q1, q2) || Geometric::PointInLine(p1, q1, q2) ||
               Geometric::PointInLine(p2, q1, q2) || Geometric::PointInLine(q1, p1, p2) ||
               Geometric::PointInLine(q2, p1, p2);
    };
    if (n * n > Orbina::Geometry::Detail::kSweepPairs && sweep.Find(poly, poly)) {
        for (const std::uint64_t pair : sweep.pairs) {
            if (meet(static_cast<std::size_t>(pair >> 32), static_cast<std::size_t>(pair & 0xFFFFFFFFu))) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 2; j < n; ++j) {
            if (meet(i, j)) {
                return false;
            }
        }
    }
    return true;
}

// Parameter of a point on the segment e1-e2 (0 at e1, 1 at e2).
float EdgeParameter(const Vector3& point, const Vector3& e1, const Vector3& e2) {
    const double dx = static_cast<double>(e2.x) - e1.x;
    const double dy = static_cast<double>(e2.y) - e1.y;
    const double px = static_cast<double>(point.x) - e1.x;
    const double py = static_cast<double>(point.y) - e1.y;
    return static_cast<float>((px * dx + py * dy) / (dx * dx + dy * dy));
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
    vertexA_.assign(verticesA, nullptr);
    vertexB_.assign(verticesB, nullptr);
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
    v = Vector2D();
    properCrossings_ = 0;
    contactsA_.clear();
    contactsB_.clear();
    vertexA_.clear();
    vertexB_.clear();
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
    auto meet = [&](std::size_t d, std::size_t e) {
        const Vector3& a1 = a[d];
        const Vector3& a2 = NextPoint(a, d);
        const Vector3& b1 = b[e];
        const Vector3& b2 = NextPoint(b, e);
        // Geometric::LineLine and the end points' Geometric::PointInLine, inline.
        const Orbina::Geometry::Detail::SegmentMeeting meeting =
            Orbina::Geometry::Detail::MeetSegments(a1, a2, b1, b2);
        if (meeting.crossing) {
            v = SliceMath::GetCrossPoint(a1, a2, b1, b2);
            if (v.type == IntersectionType::NONE) {
                // The proper-crossing test and the edge parameters disagree at an edge end: there
                // is no usable crossing point, so the pair is left out rather than threaded into
                // the rings at (0, 0).
                return;
            }
            Node* node = NewNode(v);
            (v.type == IntersectionType::OUT ? outList : inList).push_back(node);
            intersectList1[d].push_back(node);
            intersectList2[e].push_back(node);
            ++properCrossings_;
            return;
        }
        // Each vertex is the start of one edge, so testing start points finds every vertex that
        // lies on the other polygon's boundary once per edge it lies on.
        if (meeting.p1OnQ) {
            contactsA_.push_back({d, e});
        }
        if (meeting.q1OnP) {
            contactsB_.push_back({e, d});
        }
        if (EdgesParallel(edgesA_[d], edgesB_[e])) {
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
    };
    // The pairs are visited in the order of a loop over every pair (d, then e): the nodes reach the
    // IN and OUT lists and the per-edge lists in that order, and overlap nodes alternate by it.
    if (a.size() * b.size() > Orbina::Geometry::Detail::kSweepPairs && sweep_.Find(a, b)) {
        for (const std::uint64_t pair : sweep_.pairs) {
            meet(static_cast<std::size_t>(pair >> 32), static_cast<std::size_t>(pair & 0xFFFFFFFFu));
        }
        return;
    }
    for (std::size_t d = 0; d < a.size(); ++d) {
        for (std::size_t e = 0; e < b.size(); ++e) {
            meet(d, e);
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
        if (vertexA_[d] == nullptr) {
            vertexA_[d] = NewNode(Vector2D(a[d].x, a[d].y));
        }
        append(vertexA_[d]);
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
        if (vertexB_[e] == nullptr) {
            vertexB_[e] = NewNode(Vector2D(b[e].x, b[e].y));
        }
        append(vertexB_[e]);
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

bool WeilerAthertonClipper::TraceAtContacts(PlanePolygon& a, PlanePolygon& b, bool unionTrace,
                                            std::size_t& stopped) {
    // The overlap nodes of the plain trace are replaced by one node per meeting point.
    auto isOverlap = [](const Node* node) {
        return node->Data().type == IntersectionType::NONE;
    };
    for (auto* list : {&inList, &outList}) {
        list->erase(std::remove_if(list->begin(), list->end(), isOverlap), list->end());
    }
    for (auto* lists : {&intersectList1, &intersectList2}) {
        for (auto& list : *lists) {
            list.erase(std::remove_if(list.begin(), list.end(), isOverlap), list.end());
        }
    }
    std::unordered_map<std::uint64_t, Node*> shared;
    auto sharedNode = [&](const Vector3& p) {
        Node*& node = shared[PointKey(p.x, p.y)];
        if (node == nullptr) {
            node = NewNode(Vector2D(p.x, p.y));
        }
        return node;
    };
    // A vertex on the other polygon's edge is that polygon's vertex node there too when it sits on
    // the edge's start, and joins the edge's crossings when it lies inside the edge.
    auto threadContacts = [&](const std::vector<Contact>& contacts, const PlanePolygon& own,
                              std::vector<Node*>& ownVertices, const PlanePolygon& other,
                              std::vector<Node*>& otherVertices, std::vector<std::vector<Node*>>& otherLists,
                              bool otherIsA) {
        for (const Contact& c : contacts) {
            const Vector3& p = own[c.vertex];
            Node* node = sharedNode(p);
            ownVertices[c.vertex] = node;
            const Vector3& e1 = other[c.edge];
            const Vector3& e2 = NextPoint(other, c.edge);
            if (SameXY(p, e1)) {
                otherVertices[c.edge] = node;
            } else if (!SameXY(p, e2)) {
                Vector2D data = node->Data();
                (otherIsA ? data.crossA : data.crossB) = EdgeParameter(p, e1, e2);
                node->SetData(std::move(data));
                otherLists[c.edge].push_back(node);
            }
        }
    };
    threadContacts(contactsA_, a, vertexA_, b, vertexB_, intersectList2, false);
    threadContacts(contactsB_, b, vertexB_, a, vertexA_, intersectList1, true);
    BuildRingA(a);
    BuildRingB(b);

    auto ringEntries = [](const std::vector<Node*>& vertices, const std::vector<std::vector<Node*>>& lists,
                          bool alongA) {
        std::vector<RingEntry> ring;
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            ring.push_back({vertices[k], k, 0.0f});
            for (Node* node : lists[k]) {
                ring.push_back({node, k, alongA ? node->Data().crossA : node->Data().crossB});
            }
        }
        return ring;
    };
    const std::vector<RingEntry> ringA = ringEntries(vertexA_, intersectList1, true);
    const std::vector<RingEntry> ringB = ringEntries(vertexB_, intersectList2, false);

    // A piece that joins two shared nodes which are neighbours in the other ring too runs along the
    // other polygon's edge; any other piece lies wholly inside or outside, judged at a point inside
    // it, taken on the original edge.
    auto classify = [](const std::vector<RingEntry>& ring, std::size_t k, const PlanePolygon& own,
                       PlanePolygon& other, bool ownIsA) {
        const RingEntry& from = ring[k];
        const RingEntry& to = ring[k + 1 == ring.size() ? 0 : k + 1];
        const Node* otherNext = ownIsA ? from.node->NextClip() : from.node->NextCliped();
        const Node* otherPrev = ownIsA ? from.node->PrevClip() : from.node->PrevCliped();
        if (otherNext != nullptr && otherNext == to.node) {
            return Piece::ALONG_SAME;
        }
        if (otherPrev != nullptr && otherPrev == to.node) {
            return Piece::ALONG_OPPOSITE;
        }
        const Vector3& e1 = own[from.edge];
        const Vector3& e2 = NextPoint(own, from.edge);
        const double t0 = from.t;
        const double t1 = to.edge == from.edge ? to.t : 1.0;
        for (const double f : {0.5, 0.25, 0.75}) {
            const double t = t0 + (t1 - t0) * f;
            const Vector3 probe(static_cast<float>(e1.x + (static_cast<double>(e2.x) - e1.x) * t),
                                static_cast<float>(e1.y + (static_cast<double>(e2.y) - e1.y) * t), 0.0f);
            switch (Geometric::PointInPoly(probe, other)) {
            case MathLib::PointWithPoly::INPOLY:
                return Piece::INSIDE;
            case MathLib::PointWithPoly::OUTPOLY:
                return Piece::OUTSIDE;
            case MathLib::PointWithPoly::INEDGE:
                break;
            }
        }
        return Piece::UNKNOWN;
    };

    // The result's boundary, as the step each node takes along ring A and along ring B. A minus B
    // keeps A outside B and where A runs against B, walked backwards, and B inside A, walked
    // forwards; the union keeps A outside B and where both run the same way, and B outside A, both
    // walked backwards. Pieces along both rings are taken from ring A only.
    struct Steps {
        Node* viaA = nullptr;
        Node* viaB = nullptr;
        bool usedA = false;
        bool usedB = false;
    };
    std::unordered_map<const Node*, Steps> steps;
    std::size_t edges = 0;
    for (std::size_t k = 0; k < ringA.size(); ++k) {
        const Piece piece = classify(ringA, k, a, b, true);
        if (piece == Piece::UNKNOWN) {
            return false;
        }
        if (piece == Piece::OUTSIDE || piece == (unionTrace ? Piece::ALONG_SAME : Piece::ALONG_OPPOSITE)) {
            steps[ringA[k + 1 == ringA.size() ? 0 : k + 1].node].viaA = ringA[k].node;
            ++edges;
        }
    }
    for (std::size_t k = 0; k < ringB.size(); ++k) {
        const Piece piece = classify(ringB, k, b, a, false);
        if (piece == Piece::UNKNOWN) {
            return false;
        }
        Node* from = ringB[k].node;
        Node* to = ringB[k + 1 == ringB.size() ? 0 : k + 1].node;
        if (unionTrace && piece == Piece::OUTSIDE) {
            steps[to].viaB = from;
            ++edges;
        } else if (!unionTrace && piece == Piece::INSIDE) {
            steps[from].viaB = to;
            ++edges;
        }
    }

    // A walk that passes a node twice draws a region touching itself there: each loop between the
    // two passes becomes a ring of its own, whichever way the walk turned at that node.
    auto keepApart = [&](NodePolygon walk) {
        std::vector<NodePolygon> pending{std::move(walk)};
        std::unordered_map<const Node*, std::size_t> seenAt;
        while (!pending.empty()) {
            NodePolygon polygon = std::move(pending.back());
            pending.pop_back();
            seenAt.clear();
            bool split = false;
            for (std::size_t k = 0; k < polygon.size() && !split; ++k) {
                const auto [it, fresh] = seenAt.emplace(polygon[k], k);
                if (!fresh) {
                    const auto first = polygon.begin() + static_cast<std::ptrdiff_t>(it->second);
                    const auto again = polygon.begin() + static_cast<std::ptrdiff_t>(k);
                    pending.emplace_back(first, again);
                    polygon.erase(first, again);
                    pending.push_back(std::move(polygon));
                    split = true;
                }
            }
            if (!split) {
                OptimizePolygon(polygon);
                if (polygon.size() > 2) {
                    tmpResult.push_back(std::move(polygon));
                }
            }
        }
    };
    auto trace = [&](Node* start, bool startViaA) {
        NodePolygon polygon;
        Node* current = start;
        bool viaA = startViaA;
        for (std::size_t taken = 0;; ++taken) {
            if (taken == edges) {
                ++stopped;
                return;
            }
            Steps& here = steps[current];
            (viaA ? here.usedA : here.usedB) = true;
            polygon.push_back(current);
            current = viaA ? here.viaA : here.viaB;
            const Steps& there = steps[current];
            if (current == start) {
                break;
            }
            const bool canA = there.viaA != nullptr && !there.usedA;
            const bool canB = there.viaB != nullptr && !there.usedB;
            if (!canA && !canB) {
                ++stopped;
                return;
            }
            viaA = canA;
        }
        keepApart(std::move(polygon));
    };
    // Traces begin where A enters B, as the plain trace does, then at whatever boundary is left.
    for (Node* start : inList) {
        const Steps& s = steps[start];
        if (s.viaA != nullptr && !s.usedA) {
            trace(start, true);
        }
    }
    for (const auto* ring : {&ringA, &ringB}) {
        for (const RingEntry& entry : *ring) {
            const Steps& s = steps[entry.node];
            if (s.viaA != nullptr && !s.usedA) {
                trace(entry.node, true);
            }
            if (s.viaB != nullptr && !s.usedB) {
                trace(entry.node, false);
            }
        }
    }
    return true;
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
    // Boundaries that cross and also meet at vertices or along edges are traced through the points
    // where they meet. Boundaries that only touch or run along each other keep the plain trace, in
    // which the overlap nodes never switch rings (A comes back, through the points where they meet).
    if (properCrossings_ > 0 && (!contactsA_.empty() || !contactsB_.empty()) && IsSimple(a, sweep_) &&
        IsSimple(b, sweep_)) {
        if (collectionType != PolyCollectionType::AUNIONB && collectionType != PolyCollectionType::ASUBB) {
            Release();
            return {};
        }
        std::size_t stopped = 0;
        if (TraceAtContacts(a, b, collectionType == PolyCollectionType::AUNIONB, stopped)) {
            if (stopped > 0) {
                Engine::Debug::LogWarning("WeilerAtherton: " + std::to_string(stopped) +
                                          " trace(s) along shared points did not come back; their polygons "
                                          "are dropped");
            }
            return Output();
        }
        Engine::Debug::LogWarning("WeilerAtherton: a piece lies on the other polygon's boundary without "
                                  "running along its edge; falling back to the plain trace");
        Reset(a.size(), b.size());
        DiscoverCrossings(a, b);
    }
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
    return Output();
}

std::vector<PlanePolygonPtr> WeilerAthertonClipper::Output() {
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
    // Each polygon in turn, by its position in the shrinking list, drops every other polygon of its
    // size that it covers.
    std::vector<PointKeys> keys(polys.size());
    if (polys.size() <= kFewPolygons) {
        std::vector<std::size_t> drop;
        for (std::size_t i = 0; i < polys.size(); ++i) {
            drop.clear();
            for (std::size_t q = 0; q < polys.size(); ++q) {
                if (q != i && polys[q].size() == polys[i].size() &&
                    Covers(polys[i], keys[i], polys[q], keys[q])) {
                    drop.push_back(q);
                }
            }
            for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
                polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(*it));
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*it));
            }
        }
        return;
    }
    // Many polygons (a clip with many crossings): covering needs the other polygon to hold the first
    // point, so where both compare exactly the candidates are the polygons holding that point, found
    // by key; the others are compared with every polygon, as is a polygon without points.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> holders;
    std::vector<std::size_t> inexact;
    auto keyOf = [](const Node* node) {
        return PointKey(node->Data().x, node->Data().y);
    };
    for (std::size_t id = 0; id < polys.size(); ++id) {
        BuildKeys(polys[id], keys[id]);
        if (!keys[id].exact) {
            inexact.push_back(id);
            continue;
        }
        for (const Node* node : polys[id]) {
            std::vector<std::size_t>& list = holders[keyOf(node)];
            if (list.empty() || list.back() != id) {
                list.push_back(id);
            }
        }
    }
    std::vector<std::size_t> order(polys.size());
    for (std::size_t id = 0; id < order.size(); ++id) {
        order[id] = id;
    }
    std::vector<bool> dropped(polys.size(), false);
    std::vector<std::size_t> seenFor(polys.size(), polys.size()); // last id that tested each polygon
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t i = order[position];
        bool any = false;
        auto test = [&](std::size_t q) {
            if (q == i || dropped[q] || seenFor[q] == i || polys[q].size() != polys[i].size()) {
                return;
            }
            seenFor[q] = i;
            if (Covers(polys[i], keys[i], polys[q], keys[q])) {
                dropped[q] = true;
                any = true;
            }
        };
        if (keys[i].exact && !polys[i].empty()) {
            const auto it = holders.find(keyOf(polys[i].front()));
            if (it != holders.end()) {
                for (const std::size_t q : it->second) {
                    test(q);
                }
            }
            for (const std::size_t q : inexact) {
                test(q);
            }
        } else {
            for (const std::size_t q : order) {
                test(q);
            }
        }
        if (any) {
            order.erase(
                std::remove_if(order.begin(), order.end(), [&](std::size_t id) { return dropped[id]; }),
                order.end());
        }
    }
    std::vector<NodePolygon> kept;
    kept.reserve(order.size());
    for (const std::size_t id : order) {
        kept.push_back(std::move(polys[id]));
    }
    polys = std::move(kept);
}

} // namespace Orbina::Modules::External::Slice2D
