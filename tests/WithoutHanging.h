#pragma once
// Runs a step that must not block (opening a FIFO, say) on a thread of its own: a step still
// running after ten seconds fails the test instead of hanging the suite. The FIFO it may wait on
// then gets a reader, which releases a writer blocked in opening it, and the step ends.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

#include <gtest/gtest.h>

template <typename Step> auto WithoutHanging(Step step, const std::filesystem::path& fifo) -> decltype(step())
{
    auto running = std::async(std::launch::async, std::move(step));
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << fifo << ": blocked";
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        running.wait();
        if (reader >= 0)
            ::close(reader);
    }
    return running.get();
}
