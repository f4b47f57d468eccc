#include "platform/event_semaphore.hpp"

#include "platform/shared_name.hpp"
#include "tests/support/files.hpp"
#include "tests/support/interval_timer.hpp"
#include "tests/support/wait.hpp"

#include <array>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(event_semaphore, stays_posted_until_it_is_reset_whether_private_or_named) {
    const unique_name_t id;
    const std::string name = "\\SEM32\\" + id.text();
    for (const char* kind : {name.c_str(), static_cast<const char*>(nullptr)}) {
        HEV event;
        ASSERT_EQ(DosCreateEventSem(kind, event, false), NO_ERROR);
        EXPECT_EQ(DosWaitEventSem(event, 1), ERROR_TIMEOUT);
        EXPECT_EQ(DosPostEventSem(event), NO_ERROR);
        EXPECT_EQ(DosPostEventSem(event), ERROR_ALREADY_POSTED);
        EXPECT_EQ(DosWaitEventSem(event, 0), NO_ERROR);
        EXPECT_EQ(DosWaitEventSem(event, SEM_INDEFINITE_WAIT), NO_ERROR);
        EXPECT_EQ(DosResetEventSem(event), NO_ERROR);
        EXPECT_EQ(DosResetEventSem(event), ERROR_ALREADY_RESET);
        EXPECT_EQ(DosWaitEventSem(event, 0), ERROR_TIMEOUT);
    }
}

TEST(event_semaphore, a_name_has_one_owner_and_goes_with_it) {
    const unique_name_t id;
    const std::string name = "\\SEM32\\../" + id.text();
    std::array<HEV, 2> events;
    HEV other;
    HMUX muxwait;
    std::size_t index = 0;

    EXPECT_EQ(DosOpenEventSem(name.c_str(), other), ERROR_SEM_NOT_FOUND);
    ASSERT_EQ(DosCreateEventSem(nullptr, events[0], true), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(name.c_str(), events[1], false), NO_ERROR);
    EXPECT_EQ(DosCreateEventSem(name.c_str(), other, false), ERROR_DUPLICATE_NAME);

    ASSERT_EQ(DosCreateMuxWaitSem(muxwait, events), NO_ERROR);
    EXPECT_EQ(DosWaitMuxWaitSem(muxwait, 0, index), NO_ERROR);
    EXPECT_EQ(index, 0U);
    DosResetEventSem(events[0]);
    const interval_timer_t timer;
    EXPECT_EQ(DosWaitMuxWaitSem(muxwait, 200, index), ERROR_TIMEOUT);
    ASSERT_EQ(DosOpenEventSem(name.c_str(), other), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(other), NO_ERROR);
    EXPECT_EQ(DosWaitMuxWaitSem(muxwait, 0, index), NO_ERROR);
    EXPECT_EQ(index, 1U);

    events[1].reset();
    EXPECT_EQ(DosOpenEventSem(name.c_str(), other), ERROR_SEM_NOT_FOUND);
    ASSERT_EQ(DosCreateEventSem(name.c_str(), events[1], false), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(events[1], 0), ERROR_TIMEOUT) << "the old owner's post must not live on";
}

TEST(event_semaphore, a_test_that_is_killed_leaves_no_names_behind) {
    const scratch_folder_t folder;
    const auto create_and_die = [&] {
        const unique_name_t id;
        shared_name_t paths;
        HEV event;
        shared_name_locate("\\" + id.text(), paths);
        if (DosCreateEventSem(("\\" + id.text()).c_str(), event, false) == NO_ERROR) {
            folder.write("path", paths.object);
            raise(SIGKILL);
        }
    };
    EXPECT_EXIT(create_and_die(), testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(read_file(folder.path("path"))); }, 10));
}

TEST(event_semaphore, other_users_can_neither_reach_it_nor_plant_its_folder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can act as another user";
    }
    const unique_name_t id;
    const std::string name = "\\SEM32\\" + id.text();
    HEV event;
    shared_name_t ours;
    ASSERT_EQ(DosCreateEventSem(name.c_str(), event, false), NO_ERROR);
    shared_name_locate(name, ours);

    const uid_t stranger = 1'000'000 + getpid();
    shared_name_t theirs;
    HEV other;
    ASSERT_EQ(seteuid(stranger), 0);
    EXPECT_EQ(DosOpenEventSem(name.c_str(), other), ERROR_SEM_NOT_FOUND);
    EXPECT_FALSE(shared_name_lock(ours.owner_lock, 0));
    EXPECT_EQ(errno, EACCES);
    shared_name_locate(name, theirs);
    ASSERT_EQ(seteuid(0), 0);

    const std::filesystem::path folder = std::filesystem::path(theirs.object).parent_path();
    ASSERT_EQ(chown(folder.c_str(), stranger + 1, 0), 0);
    ASSERT_EQ(seteuid(stranger), 0);
    EXPECT_EQ(DosOpenEventSem(name.c_str(), other), ERROR_ACCESS_DENIED);
    ASSERT_EQ(seteuid(0), 0);
    std::filesystem::remove(folder);
}

} // namespace
