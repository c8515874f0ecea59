#pragma once
// Weiler-Atherton clipping of two plane polygons: the crossings of their edges are threaded into two
// doubly linked rings that share the crossing nodes, and the result polygons are traced through the
// rings, changing rings at every crossing. The slicer component holds one of these and calls it for
// the difference of a body and a clip polygon and for the union of a hole and a clip.
//
// The working lists are members, reused by every call so that clipping allocates little; they hold
// nothing between calls. One call runs to completion before the next (main thread only).

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/DbNode.h"
#include "geometry/EdgeSweep.h"
#include "geometry/PlanePolygon.h"
#include "geometry/Vector2D.h"

namespace Orbina::Modules::External::Slice2D {

using Orbina::Geometry::PlanePolygon;
using Orbina::Geometry::PlanePolygonPtr;

// Which result to trace. Only the union and A minus B are traced; with balanced crossings the
// intersection and B minus A give an empty result.
enum class PolyCollectionType { AANDB = 0, AUNIONB = 1, ASUBB = 2, BSUBA = 3 };

class WeilerAthertonClipper {
public:
    using Node = DbNode<Vector2D>;
    using NodePolygon = std::vector<Node*>;
    // An edge as the vector from its end to its start, with its squared length.
    struct EdgeVector {
        float x, y, z, sqrLength;
    };

    // Clips A (cliped) by B (clip). Both lists are made counter-clockwise in place first, and the
    // callers' lists stay that way. The result is new point lists with z = 0 (the union and A minus
    // B come out clockwise, holes counter-clockwise), or a list holding A itself when the crossings
    // do not pair up (no crossing, touching only, disjoint or nested polygons).
    //
    // Boundaries that cross and also meet at vertices or run along each other (simple polygons) are
    // traced through every point where they meet, each piece judged inside, outside or along the
    // other polygon; rings that would touch themselves at a point come out as separate rings. The
    // intersection and B minus A stay untraced there (an empty result).
    // Boundaries that only touch or run along each other, without crossing anywhere, keep the plain
    // trace: their overlap nodes never switch rings, so A comes back through the points where they
    // meet (or A itself, when those do not pair up).
    std::vector<PlanePolygonPtr> WeilerAtherton(const PlanePolygonPtr& cliped, const PlanePolygonPtr& clip,
                                                PolyCollectionType collectionType);

    // Drops, in place, crossing nodes that lie within sqrt(0.00005) of their predecessor or successor
    // in the traced polygon. Vertex and overlap nodes are never dropped.
    static void OptimizePolygon(NodePolygon& polygon);

    // Drops, in place, every polygon that repeats an earlier one: the same number of nodes and every
    // node of the earlier one found at exactly the same point in it.
    void FinalCheckDuplicate(std::vector<NodePolygon>& polys);

private:
    // A vertex of one polygon lying on an edge of the other (its end points included).
    struct Contact {
        std::size_t vertex;
        std::size_t edge;
    };
    // Where a piece of one ring (between two neighbouring nodes) lies against the other polygon.
    enum class Piece : unsigned char { INSIDE, OUTSIDE, ALONG_SAME, ALONG_OPPOSITE, UNKNOWN };
    // A node of a ring with the edge it lies on and its parameter along that edge.
    struct RingEntry {
        Node* node;
        std::size_t edge;
        float t;
    };

    Node* NewNode(const Vector2D& data);
    void Reset(std::size_t verticesA, std::size_t verticesB);
    void Release();
    void DiscoverCrossings(const PlanePolygon& a, const PlanePolygon& b);
    // Builds ring A; the vertex nodes are taken from vertexA_ where it holds one (a point shared with
    // ring B), made otherwise, and left in vertexA_.
    Node* BuildRingA(const PlanePolygon& a);
    Node* BuildRingB(const PlanePolygon& b);
    // Clips polygons whose boundaries cross and also meet at vertices or along edges: every such
    // meeting point becomes one node shared by both rings, each piece of a ring is classified against
    // the other polygon, and the trace follows the pieces that bound the result. False when a piece
    // could not be classified; the caller then starts over with the plain trace.
    bool TraceAtContacts(PlanePolygon& a, PlanePolygon& b, bool unionTrace, std::size_t& stopped);
    // tmpResult without repeated polygons, as new point lists; releases the working storage.
    std::vector<PlanePolygonPtr> Output();
    // Traces from every node of inList (but those a traced ring already covers, with skipCovered)
    // into tmpResult; counts the traces that never came back. True when a start node was skipped.
    bool TraceAll(bool unionTrace, std::size_t maxNodes, bool skipCovered, std::size_t& stopped);
    // Walks from start until it comes back (true) or has taken maxNodes nodes (false). onRingA gets
    // the nodes the walk left along ring A, when it came back going on along ring A (a closed walk
    // that any of those nodes would repeat); otherwise it is empty.
    bool Trace(Node* start, bool unionTrace, std::size_t maxNodes, NodePolygon& polygon,
               std::vector<Node*>& onRingA) const;

    std::vector<NodePolygon> tmpResult;
    std::vector<std::vector<Node*>> intersectList1; // crossing nodes per edge of A
    std::vector<std::vector<Node*>> intersectList2; // crossing nodes per edge of B
    std::vector<Node*> inList;
    std::vector<Node*> outList;
    Vector2D v;

    std::vector<EdgeVector> edgesA_;
    std::vector<EdgeVector> edgesB_;
    std::size_t properCrossings_ = 0;
    std::vector<Contact> contactsA_; // a vertex of A on an edge of B
    std::vector<Contact> contactsB_; // a vertex of B on an edge of A
    std::vector<Node*> vertexA_;     // the vertex nodes of ring A, by vertex
    std::vector<Node*> vertexB_;
    Orbina::Geometry::Detail::EdgeSweep sweep_; // the crossing search, its storage kept between calls

    // The nodes of the current call, in fixed chunks so that links stay valid while they grow; the
    // chunks are kept for the next call.
    static constexpr std::size_t kChunkSize = 1024;
    std::vector<std::unique_ptr<Node[]>> chunks_;
    std::size_t usedNodes_ = 0;
};

} // namespace Orbina::Modules::External::Slice2D
