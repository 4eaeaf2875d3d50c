// GLib's main context run by the display's wait: its sources wake the wait and are dispatched
// after it, in nested waits too.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <vector>

#include "platform/display/glib_wait.h"

namespace {

using platform::display::GlibWaitSource;

// One wait as the SDL display makes it: the sources' descriptors polled, then dispatched.
bool WaitOnce(GlibWaitSource& source, int timeoutMs, int* timeoutUsed = nullptr) {
    std::vector<pollfd> fds;
    source.Prepare(fds, timeoutMs);
    if (timeoutUsed) *timeoutUsed = timeoutMs;
    ::poll(fds.data(), fds.size(), timeoutMs);
    return source.Dispatch(fds);
}

}  // namespace

TEST(GlibWaitSource, AnIdleSourceRunsAtTheNextWaitWithoutWaiting) {
    GlibWaitSource source;
    int runs = 0;
    const guint id = g_idle_add(
        [](gpointer data) {
            ++*static_cast<int*>(data);
            return G_SOURCE_REMOVE;
        },
        &runs);
    int timeout = -1;
    EXPECT_TRUE(WaitOnce(source, 5000, &timeout));
    EXPECT_EQ(timeout, 0);  // work due now lowers the wait to nothing
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(g_main_context_find_source_by_id(nullptr, id));
    // Nothing left: the wait did no work.
    EXPECT_FALSE(WaitOnce(source, 0));
}

TEST(GlibWaitSource, ATimeoutLowersTheWaitAndADescriptorWakesIt) {
    GlibWaitSource source;
    int fired = 0;
    const guint timer = g_timeout_add(
        40,
        [](gpointer data) {
            ++*static_cast<int*>(data);
            return G_SOURCE_REMOVE;
        },
        &fired);
    int timeout = -1;
    WaitOnce(source, -1, &timeout);
    EXPECT_GE(timeout, 0);
    EXPECT_LE(timeout, 40);
    for (int i = 0; i < 20 && !fired; ++i) WaitOnce(source, -1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(g_main_context_find_source_by_id(nullptr, timer));

    // A pipe watched by GLib wakes a wait with no time limit.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    GIOChannel* channel = g_io_channel_unix_new(pipeFds[0]);
    int readable = 0;
    const guint watch = g_io_add_watch(
        channel, G_IO_IN,
        [](GIOChannel* c, GIOCondition, gpointer data) -> gboolean {
            char byte;
            EXPECT_EQ(::read(g_io_channel_unix_get_fd(c), &byte, 1), 1);
            ++*static_cast<int*>(data);
            return G_SOURCE_CONTINUE;
        },
        &readable);
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    EXPECT_TRUE(WaitOnce(source, -1));
    EXPECT_EQ(readable, 1);
    g_source_remove(watch);
    g_io_channel_unref(channel);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(GlibWaitSource, AWaitInsideADispatchKeepsEachWaitsOwnDescriptors) {
    static GlibWaitSource source;
    struct State {
        int outer = 0;
        int inner = 0;
    } state;
    // The outer callback runs a nested wait (as a modal loop opened from a callback would), which
    // dispatches the inner source; the outer dispatch then finishes as it began.
    g_idle_add(
        [](gpointer data) {
            auto* s = static_cast<State*>(data);
            ++s->outer;
            g_idle_add(
                [](gpointer d) {
                    ++static_cast<State*>(d)->inner;
                    return G_SOURCE_REMOVE;
                },
                s);
            WaitOnce(source, 1000);
            return G_SOURCE_REMOVE;
        },
        &state);
    EXPECT_TRUE(WaitOnce(source, 1000));
    EXPECT_EQ(state.outer, 1);
    EXPECT_EQ(state.inner, 1);
    EXPECT_FALSE(WaitOnce(source, 0));
}
