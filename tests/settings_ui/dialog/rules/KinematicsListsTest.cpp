// The kinematics parameter lists the dialog keeps until OK.
#include "settings_ui/dialog/rules/KinematicsLists.h"

#include "settings/kinematics/KinematicsItem.h"
#include "settings/kinematics/Kinematics_Trivial.h"

#include <gtest/gtest.h>

namespace {

// Two kinds of their own, with ids no real kind has.
class KinematicsListsTest : public ::testing::Test {
protected:
    KinematicsItemStore<Kinematics_Trivial> twoParameters{901, "TestTwo", "two parameters", {"a", "b"}};
    KinematicsItemStore<Kinematics_Trivial> threeParameters{902, "TestThree", "three parameters", {"x", "y", "z"}};
};

} // namespace

TEST_F(KinematicsListsTest, OneListPerKindWithItsCurrentValues)
{
    twoParameters.SetParamValue(0, 1.5);
    twoParameters.SetParamValue(1, -2);
    const KinematicsParamLists lists = KinematicsLists::Collect();
    std::vector<double> values;
    KinematicsLists::Get(lists, 901, values);
    EXPECT_EQ(values, (std::vector<double>{1.5, -2}));
    KinematicsLists::Get(lists, 902, values);
    EXPECT_EQ(values, (std::vector<double>{0, 0, 0}));
    KinematicsLists::Get(lists, 12345, values);
    EXPECT_TRUE(values.empty());
}

TEST_F(KinematicsListsTest, TheRegistryChangesOnlyOnApply)
{
    KinematicsParamLists lists = KinematicsLists::Collect();
    KinematicsLists::Set(lists, 901, {7});          // shorter: the rest becomes 0
    KinematicsLists::Set(lists, 902, {1, 2, 3, 4}); // longer: the rest is dropped
    KinematicsLists::Set(lists, 12345, {9});        // no such list: nothing
    EXPECT_EQ(twoParameters.GetParamValues(), (std::vector<double>{0, 0}));
    twoParameters.SetParamValue(1, 5);

    KinematicsLists::Apply(lists);
    EXPECT_EQ(twoParameters.GetParamValues(), (std::vector<double>{7, 0}));
    EXPECT_EQ(threeParameters.GetParamValues(), (std::vector<double>{1, 2, 3}));
}

TEST_F(KinematicsListsTest, AListOfAKindNoLongerRegisteredIsSkipped)
{
    KinematicsParamLists lists;
    {
        KinematicsItemStore<Kinematics_Trivial> gone{903, "Gone", "", {"p"}};
        lists = KinematicsLists::Collect();
    }
    KinematicsLists::Set(lists, 903, {4});
    KinematicsLists::Apply(lists); // must not reach the deleted kind
    EXPECT_EQ(KinematicsItem::FindById(903), nullptr);
}
