/*
 * Tests the machine status record, the way it closes its driver, and its lock. Static assertions
 * pin the field types at compile time, and the snapshot tests fill the fields and check what Reset
 * and Disconnect leave behind. For closing, a fake driver is put straight into state.controller
 * without a connect and logs what its owner looked like at that moment. The lock tests run further
 * threads against one state, first through plain scoped locks and then through the urgent lane.
 */
#include "interpreter/machine/MachineState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <thread>
#include <type_traits>

namespace {

// The fields the interpreter and the panels read, with the widths they read
// them at; each is atomic, so readers on other threads never see a torn value.
template <typename Expected>
struct AsStatusField {
    using type = StatusField<Expected>;
};
// An array becomes an array of fields, not one field that holds an array: double[9] maps to
// StatusField<double>[9]. A reader therefore gets each axis whole, but the nine need not belong to
// the same moment.
template <typename Expected, size_t N>
struct AsStatusField<Expected[N]> {
    using type = StatusField<Expected>[N];
};
template <typename Field, typename Expected>
constexpr bool kIs = std::is_same_v<Field, typename AsStatusField<Expected>::type>;

static_assert(kIs<decltype(MachineState::isinit), bool>);
static_assert(kIs<decltype(MachineState::connectTime), int64_t>);
static_assert(kIs<decltype(MachineState::type), int32_t>);
static_assert(kIs<decltype(MachineState::serial), int32_t>);
static_assert(kIs<decltype(MachineState::version), int32_t>);
static_assert(kIs<decltype(MachineState::versionOk), bool>);
static_assert(kIs<decltype(MachineState::isvalid), bool>);
static_assert(kIs<decltype(MachineState::motor), double[9]>);
static_assert(kIs<decltype(MachineState::machine), double[9]>);
static_assert(kIs<decltype(MachineState::backlash), double[9]>);
static_assert(kIs<decltype(MachineState::thc), double[9]>);
static_assert(kIs<decltype(MachineState::probe), double[9]>);
static_assert(kIs<decltype(MachineState::probeValid), bool>);
static_assert(kIs<decltype(MachineState::speed), double>);
static_assert(kIs<decltype(MachineState::accel), double>);
static_assert(kIs<decltype(MachineState::spindle), double>);
static_assert(kIs<decltype(MachineState::bufferavail), int32_t>);
static_assert(kIs<decltype(MachineState::bufferempty), bool>);
static_assert(kIs<decltype(MachineState::bufferutil), double>);
static_assert(kIs<decltype(MachineState::sourceidx), int32_t>);
static_assert(kIs<decltype(MachineState::output), uint32_t>);
static_assert(kIs<decltype(MachineState::output_freq1), uint32_t>);
static_assert(kIs<decltype(MachineState::output_duty3), uint32_t>);
static_assert(kIs<decltype(MachineState::extin1), uint32_t>);
static_assert(kIs<decltype(MachineState::extout2), uint32_t>);
static_assert(kIs<decltype(MachineState::input), uint16_t>);
static_assert(kIs<decltype(MachineState::limit), uint16_t>);
static_assert(kIs<decltype(MachineState::jog), uint16_t>);
static_assert(kIs<decltype(MachineState::jogpot), uint16_t>);
static_assert(kIs<decltype(MachineState::ctrl), uint32_t>);
static_assert(kIs<decltype(MachineState::aux1), uint16_t>);
static_assert(kIs<decltype(MachineState::aux4), uint16_t>);
static_assert(kIs<decltype(MachineState::error), bool>);
static_assert(kIs<decltype(MachineState::spindleidx_rpm), double>);
static_assert(kIs<decltype(MachineState::spindleidx_val), uint32_t>);
static_assert(kIs<decltype(MachineState::spindle_rpm), double>);
static_assert(kIs<decltype(MachineState::spindle_dir), int8_t>);
static_assert(kIs<decltype(MachineState::spindle_val), uint32_t>);
static_assert(kIs<decltype(MachineState::mpg_rpm), double>);
static_assert(kIs<decltype(MachineState::mpg_dir), int8_t>);
static_assert(kIs<decltype(MachineState::mpg_val), uint32_t>);
static_assert(kIs<decltype(MachineState::enc_rpm), double>);
static_assert(kIs<decltype(MachineState::enc_dir), int8_t>);
static_assert(kIs<decltype(MachineState::enc_val), uint32_t>);
// The state owns its driver and carries the lock, so a copy must not compile.
static_assert(!std::is_copy_constructible_v<MachineState>);

// Sets every snapshot field to a value other than its reset value.
void FillSnapshot(MachineState& s)
{
    s.isinit = true;
    s.connectTime = 1234567;
    s.type = 258;
    s.serial = 77;
    s.version = 20180612;
    s.versionOk = true;
    s.isvalid = true;
    for (int i = 0; i < MachineState::kAxisCount; ++i) {
        // Axis 0 gets 1.5 and axis 1 gets 2.5. Neither is 0 or NaN, so an axis that Reset misses
        // shows up both in the arrays that reset to NaN and in those that reset to 0.
        s.motor[i] = s.machine[i] = s.backlash[i] = s.thc[i] = s.probe[i] = i + 1.5;
    }
    s.speed = s.accel = s.spindle = 2.0;
    s.bufferavail = 10;
    s.bufferempty = true;
    s.bufferutil = 0.5;
    s.sourceidx = 42;
    s.probeValid = true;
    s.output = s.output_freq1 = s.output_duty1 = s.output_freq2 = s.output_duty2 = 3;
    s.output_freq3 = s.output_duty3 = s.extin1 = s.extin2 = s.extout1 = s.extout2 = 4;
    s.input = s.limit = s.jog = s.jogpot = 5;
    s.ctrl = 0x1C000;
    s.aux1 = s.aux2 = s.aux3 = s.aux4 = 1;
    s.error = true;
    s.spindleidx_rpm = s.spindle_rpm = s.mpg_rpm = s.enc_rpm = 60.0;
    s.spindleidx_val = s.spindle_val = s.mpg_val = s.enc_val = 9;
    s.spindle_dir = s.mpg_dir = s.enc_dir = -1;
}

// The reset state is not all zeros: motor and machine become NaN, so an unknown position cannot
// pass for position 0, and sourceidx becomes -1.
void ExpectResetSnapshot(const MachineState& s)
{
    EXPECT_FALSE(s.isinit);
    EXPECT_EQ(s.connectTime, 0);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.serial, 0);
    EXPECT_EQ(s.version, 0);
    EXPECT_FALSE(s.versionOk);
    EXPECT_FALSE(s.isvalid);
    for (int i = 0; i < MachineState::kAxisCount; ++i) {
        // NaN is unequal even to itself, so this needs isnan; EXPECT_EQ could not match it.
        EXPECT_TRUE(std::isnan(s.motor[i])) << i;
        EXPECT_TRUE(std::isnan(s.machine[i])) << i;
        EXPECT_EQ(s.backlash[i], 0.0) << i;
        EXPECT_EQ(s.thc[i], 0.0) << i;
        EXPECT_EQ(s.probe[i], 0.0) << i;
    }
    EXPECT_EQ(s.speed, 0.0);
    EXPECT_EQ(s.accel, 0.0);
    EXPECT_EQ(s.spindle, 0.0);
    EXPECT_EQ(s.bufferavail, 0);
    EXPECT_FALSE(s.bufferempty);
    EXPECT_EQ(s.bufferutil, 0.0);
    EXPECT_EQ(s.sourceidx, -1);
    EXPECT_FALSE(s.probeValid);
    // Naming uint32_t as the element type turns each field into a plain number while the list is
    // built, so the loop compares values and not atomic objects.
    for (uint32_t word : std::initializer_list<uint32_t>{ s.output, s.output_freq1, s.output_duty1, s.output_freq2, s.output_duty2,
                           s.output_freq3, s.output_duty3, s.extin1, s.extin2, s.extout1, s.extout2,
                           s.ctrl, s.spindleidx_val, s.spindle_val, s.mpg_val, s.enc_val })
        EXPECT_EQ(word, 0u);
    for (uint16_t word : std::initializer_list<uint16_t>{ s.input, s.limit, s.jog, s.jogpot, s.aux1, s.aux2, s.aux3, s.aux4 })
        EXPECT_EQ(word, 0);
    EXPECT_FALSE(s.error);
    for (double rpm : std::initializer_list<double>{ s.spindleidx_rpm, s.spindle_rpm, s.mpg_rpm, s.enc_rpm })
        EXPECT_EQ(rpm, 0.0);
    for (int8_t dir : std::initializer_list<int8_t>{ s.spindle_dir, s.mpg_dir, s.enc_dir })
        EXPECT_EQ(dir, 0);
}

// What a fake driver saw of its owner.
struct DriverLog {
    int disconnects = 0;
    int destructions = 0;
    // This flag and the next start with the opposite of what the tests expect, so a driver whose
    // Disconnect never ran cannot pass.
    bool lockFreeToOthersDuringDisconnect = true;
    bool ownerResetBeforeDisconnect = false;
};

// Looks at its owner from inside Disconnect, the moment at which the order of closing can be seen.
// It keeps references, so the owner and the log must both outlive it.
class FakeDriver : public ControllerBase {
public:
    FakeDriver(MachineState& owner, DriverLog& log, bool reenterOnDestruction = false)
        : owner(owner), log(log), reenter(reenterOnDestruction)
    {
    }

    // With reenter set, this calls back into the owner while the owner is deleting this very
    // driver. That ends well only if the owner has let go of its pointer first; otherwise the
    // driver would be closed or deleted a second time.
    ~FakeDriver() override
    {
        ++log.destructions;
        if (reenter)
            owner.Disconnect(); // as a driver that tidies up its owner on the way out
    }

    bool Connect() override { return true; }
    bool Update(int) override { return false; }
    bool IsConnected() override { return true; }

    void Disconnect() override
    {
        ++log.disconnects;
        // Both fields have reset values other than 0. Where the test filled the snapshot they held
        // 1.5 and 42, so true means that the owner reset itself before it called the driver.
        log.ownerResetBeforeDisconnect = std::isnan(owner.motor[0]) && owner.sourceidx == -1;
        // The lock is re-entrant, so an attempt on the closing thread would succeed even while the
        // lock is held; only another thread can tell. tryEnter does not block, so the join cannot
        // hang.
        std::thread other([this] {
            const bool entered = owner.lock.tryEnter();
            if (entered)
                owner.lock.exit();
            log.lockFreeToOthersDuringDisconnect = entered;
        });
        other.join();
        // The owner must cope with a driver that resets it once more from within its own
        // Disconnect.
        owner.Reset();
    }

private:
    MachineState& owner;
    DriverLog& log;
    bool reenter;
};

} // namespace

TEST(MachineState, ConstructedWithResetSnapshotAndNoDriver)
{
    MachineState state;
    ExpectResetSnapshot(state);
    EXPECT_EQ(state.controller, nullptr);
}

TEST(MachineState, ResetRestoresEveryFieldButKeepsTheDriver)
{
    DriverLog log; // outlives the state, whose destructor still reaches the driver
    MachineState state;
    state.controller = std::make_unique<FakeDriver>(state, log);
    FillSnapshot(state);
    // Reset covers identity and status but leaves the driver open, which is why the log still
    // counts no disconnects.
    state.Reset();
    ExpectResetSnapshot(state);
    EXPECT_NE(state.controller, nullptr);
    EXPECT_EQ(log.disconnects, 0);
}

TEST(MachineState, DisconnectClosesAndDeletesTheDriverUnderTheLock)
{
    DriverLog log; // outlives the state, whose destructor still reaches the driver
    MachineState state;
    state.controller = std::make_unique<FakeDriver>(state, log);
    FillSnapshot(state);

    // The log proves the order: the snapshot is reset first, then the driver's Disconnect runs
    // with the lock held, then the driver is deleted, and controller is null once the call
    // returns.
    state.Disconnect();
    EXPECT_EQ(log.disconnects, 1);
    EXPECT_EQ(log.destructions, 1);
    EXPECT_TRUE(log.ownerResetBeforeDisconnect);
    EXPECT_FALSE(log.lockFreeToOthersDuringDisconnect);
    EXPECT_EQ(state.controller, nullptr);
    ExpectResetSnapshot(state);

    state.Disconnect(); // without a driver: only the reset
    EXPECT_EQ(log.disconnects, 1);
    ExpectResetSnapshot(state);
}

TEST(MachineState, DestructionDisconnectsTheDriverOnce)
{
    DriverLog log;
    {
        MachineState state;
        // The end of the scope runs the state's destructor, and this driver calls owner.Disconnect
        // again from its own. One disconnect and one destruction show that the nested call found
        // no driver left.
        state.controller = std::make_unique<FakeDriver>(state, log, true);
    }
    EXPECT_EQ(log.disconnects, 1);
    EXPECT_EQ(log.destructions, 1);
    EXPECT_FALSE(log.lockFreeToOthersDuringDisconnect);
}

TEST(MachineState, GlobalInstanceIsNullUntilTheMainWindowCreatesIt)
{
    EXPECT_EQ(theMachineState, nullptr);
}

TEST(MachineStateLock, IsReentrantAndExcludesOtherThreads)
{
    MachineState state;
    // Each attempt runs on a new thread, since the holder's thread would be let in. A successful
    // attempt is undone there, so no finished thread is left owning the lock.
    auto triedFromOtherThread = [&state] {
        bool entered = false;
        std::thread other([&] {
            entered = state.lock.tryEnter();
            if (entered)
                state.lock.exit();
        });
        other.join();
        return entered;
    };
    {
        const MachineLock::ScopedLock outer(state.lock);
        {
            const MachineLock::ScopedLock inner(state.lock); // the same thread enters again
            EXPECT_FALSE(triedFromOtherThread());
        }
        // Leaving the inner scope undoes one entry out of two, so others stay shut out until the
        // outer scope ends as well.
        EXPECT_FALSE(triedFromOtherThread()); // still held by the outer scope
    }
    EXPECT_TRUE(triedFromOtherThread());
}

TEST(MachineStateLock, SerialisesWritersOnTwoThreads)
{
    MachineState state;
    constexpr int kRounds = 20000;
    std::atomic<bool> inside{ false };
    std::atomic<int> overlaps{ 0 };
    state.bufferavail = 0;
    auto writer = [&] {
        for (int i = 0; i < kRounds; ++i) {
            const MachineLock::ScopedLock held(state.lock);
            // exchange returns the earlier value: true means that the other writer had set inside
            // and not yet cleared it, so both were within the lock at once.
            if (inside.exchange(true))
                ++overlaps;
            state.bufferavail += 1; // a read-modify-write that needs the lock
            inside = false;
        }
    };
    std::thread first(writer);
    std::thread second(writer);
    first.join();
    second.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Two writers of 20000 rounds make 40000; an update lost between the read and the write would
    // leave less.
    EXPECT_EQ(state.bufferavail, 2 * kRounds);
}

// A thread that holds the lock for a millisecond at a time and takes it
// again the moment it let go of it (the engine streaming to a board) cannot
// keep an urgent caller (the emergency stop) waiting: it gets the lock after
// at most the one hold under way, in every trial. Routine callers on other
// threads wait meanwhile; the holder itself may enter again.
TEST(MachineStateLock, TheUrgentLaneGoesBeforeAThreadThatKeepsRetakingTheLock)
{
    MachineState state;
    constexpr int kTrials = 50;
    constexpr auto kHold = std::chrono::milliseconds(1);
    std::atomic<bool> stop{false};
    std::atomic<int> holds{0};
    std::atomic<bool> urgentInside{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> holdsWhileUrgentWaits{0};
    std::thread hammer([&] {
        while (!stop) {
            const MachineLock::ScopedLock held(state.lock);
            // Checked while the hammer holds the lock. urgentInside set here would mean both
            // threads are inside; UrgentPending means that the hammer holds the lock while an
            // urgent caller waits for it.
            if (urgentInside)
                ++overlaps;
            else if (state.lock.UrgentPending())
                ++holdsWhileUrgentWaits;
            {
                // An urgent caller may be waiting by now. If this second entry had to wait behind
                // it, the two would block each other for good, since the urgent caller waits for
                // this hold to end.
                const MachineLock::ScopedLock again(state.lock); // re-entrant, never at the gate
            }
            std::this_thread::sleep_for(kHold); // an exchange under the lock
            ++holds;
        }
    });
    for (int trial = 0; trial < kTrials; ++trial) {
        const int before = holds;
        // Waits for two more finished holds, so the urgent request comes while the hammer is in
        // full cycle and not before its thread has started.
        while (holds < before + 2)
            std::this_thread::yield();
        holdsWhileUrgentWaits = 0;
        {
            const MachineLock::Urgent held(state.lock);
            urgentInside = true;
            // The hammer's holds that found the urgent caller waiting: at
            // most the one that had passed the gate already, however long
            // either thread was kept from running.
            EXPECT_LE(holdsWhileUrgentWaits.load(), 1) << "trial " << trial;
            // Pending stays true while the urgent caller holds the lock, not just while it waits,
            // which keeps routine callers at the gate.
            EXPECT_TRUE(state.lock.UrgentPending());
            EXPECT_TRUE(state.lock.HeldByThisThread());
            // Cleared before the lock is released, as the hammer's next hold would otherwise count
            // an overlap that never happened.
            urgentInside = false;
        }
    }
    stop = true;
    hammer.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_FALSE(state.lock.UrgentPending());
}

TEST(MachineStateLock, RoutineCallersWaitWhileAnUrgentOneHoldsTheLock)
{
    MachineState state;
    std::atomic<bool> routineInside{false};
    std::thread routine;
    {
        const MachineLock::Urgent held(state.lock);
        EXPECT_TRUE(state.lock.tryEnter()); // the holder enters again
        state.lock.exit();
        // Starts as true, so a thread that never tried cannot pass for a refusal.
        bool triedElsewhere = true;
        std::thread other([&] { triedElsewhere = state.lock.tryEnter(); });
        other.join();
        EXPECT_FALSE(triedElsewhere);
        routine = std::thread([&] {
            const MachineLock::ScopedLock routineHeld(state.lock);
            routineInside = true;
        });
        // Gives the routine thread time to arrive at the lock. If it starts late, routineInside is
        // still false, so a slow machine cannot make the check fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(routineInside);
    }
    // Joined after the scope has released the lock; joining inside it would wait forever for a
    // thread that itself waits for the lock.
    routine.join();
    EXPECT_TRUE(routineInside);
}
