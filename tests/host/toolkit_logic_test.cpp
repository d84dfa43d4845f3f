// The platform-neutral parts of the window layer: event ownership and the
// centring rule.
#include <gtest/gtest.h>

#include <vector>

#include "product/product.h"
#include "toolkit/event.h"

namespace quellin::testing {
namespace {

struct Counter {
    int calls = 0;
};
// Counts each call. The 0 it returns is not checked by the test.
int Count(Counter& c) {
    ++c.calls;
    return 0;
}

TEST(Event, HandlerRunsWithTheOwnersObjectUntilThePointerIsEmptied) {
    Counter counter;
    auto owner = toolkit::MakeSelfReference(&counter);
    toolkit::Event click, tick;
    click.Bind(&Count, owner);
    tick.Bind(&Count, owner);
    // The count of 3 is the local owner plus one share held by each of the two bindings.
    EXPECT_EQ(owner.use_count(), 3) << "each binding holds the owner";

    click.Fire();
    tick.Fire();
    EXPECT_EQ(counter.calls, 2);

    // Once object is emptied, Fire must not reach the handler, so the count stays at 2.
    owner->object = nullptr;  // destruction has begun
    click.Fire();
    tick.Fire();
    EXPECT_EQ(counter.calls, 2);

    toolkit::Event unbound;
    unbound.Fire();  // nothing bound: nothing happens
    EXPECT_FALSE(unbound.Bound());
}

struct CentreCase {
    int screenW, screenH, left, top, right, bottom;
    Rect expected;
};

// For 801x601 with a frame from -3,-26 to 172,69, the size is 175x95. Then x = (801-175)/2 = 313
// and y = (601-95)/2 = 253. A negative difference such as -5 gives -2.
TEST(CentredGeometry, CentresOnTheWholeScreenTruncatingTowardZero) {
    const CentreCase cases[] = {
        {801, 601, -3, -26, 172, 69, {313, 253, 175, 95}},
        {1024, 768, -3, -26, 172, 69, {424, 336, 175, 95}},
        {170, 90, 0, 0, 175, 95, {-2, -2, 175, 95}},  // a difference of -5 halves to -2
        {174, 94, 0, 0, 175, 95, {0, 0, 175, 95}},    // -1 halves to 0
        {0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},             // AdjustWindowRectEx failed: 0 x 0
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screenW << "x" << c.screenH);
        const Rect g = CentredGeometry(c.screenW, c.screenH, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(g.x, c.expected.x);
        EXPECT_EQ(g.y, c.expected.y);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
    }
}

}  // namespace
}  // namespace quellin::testing
