/*
 * Checks the registry of kinematics entries and the Trivial kinematics made from one of them. An
 * entry joins the list when its KinematicsItemStore is built and leaves when it is destroyed;
 * FindById and FindByName search that list, and Create makes a kinematics from an entry. The list
 * is shared by the whole process, so a test that adds entries or sets a panel factory has to undo
 * it before it ends.
 */
#include "settings/kinematics/KinematicsItem.h"
#include "settings/kinematics/Kinematics_Trivial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Gives KinematicsItemStore a complete type to work with. The registry test uses only the entries,
// for their order, names and parameters, and creates no Fake.
class Fake : public KinematicsBase
{
public:
    int GetIdx() const override { return -1; }
    void SetParameters(const std::vector<double>&) override {}
    void GetParameters(std::vector<double>&) const override {}
    bool Forward(const double*, double*) override { return false; }
    bool Inverse(const double*, double*) override { return false; }
    bool Limits(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override { return false; }
};

// Keeps list order and duplicates, so one comparison checks sorting as well as membership.
std::vector<int> RegisteredIds()
{
    std::vector<int> ids;
    for (const auto* item : KinematicsItem::GetList())
        ids.push_back(item->GetId());
    return ids;
}

// The count shows who owns a panel: it falls only when the panel is really destroyed, also through
// a base pointer, as the destructor is virtual.
struct CountingPanel : KinematicsPanel
{
    static inline int alive = 0;
    CountingPanel() { ++alive; }
    ~CountingPanel() override { --alive; }
    void SetParameters(const std::vector<double>&) override {}
    void GetParameters(std::vector<double>&) override {}
};

} // namespace

TEST(KinematicsRegistry, TrivialIsRegisteredAtLoad)
{
    // No test registers this entry; it must be in the list before the first test body runs.
    const auto* trivial = KinematicsItem::FindById(1);
    ASSERT_NE(trivial, nullptr);
    EXPECT_EQ(trivial->GetName(), "Trivial");
    EXPECT_EQ(trivial->GetDescription(), "Direct axis to motor mapping");
    EXPECT_EQ(trivial->GetParamCount(), 0);
    // With no parameters even index 0 is out of range, and the getters answer with an empty name
    // or 0.0 instead of failing.
    EXPECT_EQ(trivial->GetParamName(0), "");
    EXPECT_EQ(trivial->GetParamValue(0), 0.0);
    EXPECT_EQ(trivial->GetParamValue(-1), 0.0);
    EXPECT_EQ(KinematicsItem::FindById(2), nullptr);
}

TEST(KinematicsRegistry, FindByNameIgnoresCaseAndFindsNothingForEmptyText)
{
    EXPECT_EQ(KinematicsItem::FindByName("TRIVIAL"), KinematicsItem::FindById(1));
    EXPECT_EQ(KinematicsItem::FindByName("trivial"), KinematicsItem::FindById(1));
    EXPECT_EQ(KinematicsItem::FindByName(""), nullptr);
    // Only case is ignored: the trailing blank makes this a different name.
    EXPECT_EQ(KinematicsItem::FindByName("Trivial "), nullptr);
}

TEST(KinematicsRegistry, ListStaysSortedByIdAndEntriesLeaveOnDestruction)
{
    {
        // Built in the order 5, 3, 3, so appending to the list would give 1, 5, 3, 3 and fail the
        // check below.
        KinematicsItemStore<Fake> five(5, "Five", "five");
        KinematicsItemStore<Fake> three(3, "Three", "three", {"a", "b"});
        KinematicsItemStore<Fake> otherThree(3, "Three again", "");
        EXPECT_EQ(RegisteredIds(), (std::vector<int>{1, 3, 3, 5}));
        // Equal ids keep the order of registration.
        EXPECT_EQ(KinematicsItem::FindById(3), &three);
        EXPECT_EQ(KinematicsItem::FindByName("three again"), &otherThree);
        EXPECT_EQ(three.GetParamCount(), 2);
        EXPECT_EQ(three.GetParamName(1), "b");
        EXPECT_EQ(three.GetParamName(2), "");
        EXPECT_EQ(three.GetParamValue(1), 0.0);
        three.SetParamValue(1, 2.5);
        three.SetParamValue(7, 9.0); // out of range: ignored
        EXPECT_EQ(three.GetParamValue(1), 2.5);
        EXPECT_EQ(three.GetParamValues(), (std::vector<double>{0.0, 2.5}));
    }
    // The end of the block destroyed the three entries; only Trivial is left for the other tests.
    EXPECT_EQ(RegisteredIds(), (std::vector<int>{1}));
}

TEST(KinematicsTrivial, ForwardAndInverseCopyAllNineValues)
{
    auto k = KinematicsItem::FindById(1)->Create();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetIdx(), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN and the nonzero last value show up a copy that is too short or that treats special
    // values differently.
    const double in[9] = {1, 2, 3, nan, 0, 0, 0, 0, -7.5};
    double out[9];
    // Fills each double with a huge finite number (all bytes 0x7f), so an element that is not
    // written cannot pass as a copied one.
    std::memset(out, 0x7f, sizeof out);
    EXPECT_TRUE(k->Forward(in, out));
    // NaN compares unequal even to itself, so it needs the second condition.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(out[i] == in[i] || (std::isnan(in[i]) && std::isnan(out[i]))) << i;
    std::memset(out, 0x7f, sizeof out);
    EXPECT_TRUE(k->Inverse(in, out));
    EXPECT_EQ(out[8], -7.5);
    EXPECT_TRUE(std::isnan(out[3]));

    std::vector<double> params;
    k->GetParameters(params);
    EXPECT_TRUE(params.empty());
    k->SetParameters({1.0, 2.0}); // no parameters: nothing happens
    EXPECT_FALSE(k->Limits(1, 2, 3, 4));
}

TEST(KinematicsTrivial, NoPanelWithoutUserInterfaceAndOwnedPanelWithOne)
{
    auto* trivial = KinematicsItem::FindById(1);
    EXPECT_EQ(trivial->Create()->GetComponent(), nullptr);

    // The factory stays in the shared entry and serves the kinematics created after this call.
    trivial->SetPanelFactory([] { return std::make_unique<CountingPanel>(); });
    {
        auto k = trivial->Create();
        EXPECT_NE(k->GetComponent(), nullptr);
        EXPECT_EQ(CountingPanel::alive, 1);
    }
    EXPECT_EQ(CountingPanel::alive, 0); // the kinematics deletes its panel
    // Takes the factory out again, because later tests use the same entry.
    trivial->SetPanelFactory(nullptr);
    EXPECT_EQ(trivial->Create()->GetComponent(), nullptr);
}

TEST(KinematicsGlobal, StartsEmpty)
{
    EXPECT_EQ(theKinematics, nullptr);
}
