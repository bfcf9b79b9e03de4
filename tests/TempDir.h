#pragma once
// A fresh folder for one test, removed afterwards; optionally the working directory meanwhile
// (the program keeps its two files in the working directory).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

class TempDir {
public:
    explicit TempDir(bool enter = false)
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // A number of its own, so that two folders in one test never share a name.
        static int made = 0;
        std::string name = "orvitools-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + "-" +
                           (test ? std::string(test->test_suite_name()) + "-" + test->name() : "test");
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        if (enter) {
            m_previous = std::filesystem::current_path();
            std::filesystem::current_path(m_path);
        }
    }
    ~TempDir()
    {
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    static void Write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
