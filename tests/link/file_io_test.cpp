// viReadToFile and viWriteFromFile on a SOCKET session against a scripted peer: the bytes move
// whole and in order across the pieces the library moves them in, the count and the termination
// character end a read as viRead's do, and file failures have statuses of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "visa.h"
#include "visa_open.h"

namespace {

using testing_support::Fd;
using testing_support::LoopbackServer;
using visa_tests::Open;
using visa_tests::resourceFor;

namespace fs = std::filesystem;

// Bytes that show a piece lost, repeated or swapped: no run of them repeats within the file.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  return s;
}

struct TempFile {
  fs::path path;
  explicit TempFile(const char* name) : path(fs::temp_directory_path() / (std::string("s11visa_") + name)) {
    fs::remove(path);
  }
  ~TempFile() { fs::remove(path); }
  std::string contents() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

TEST(VisaFileIo, WriteFromFileSendsTheFileWholeUpToTheCount) {
  const std::string data = pattern(200000);  // several of the library's pieces
  TempFile file("write_from.bin");
  file.write(data);
  std::string received;
  std::atomic<bool> done{false};
  LoopbackServer server([&](Fd fd) {
    received = testing_support::readBytes(fd, 150000);
    done = true;
  });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  ViUInt32 sent = 0;
  ASSERT_EQ(viWriteFromFile(s.vi, file.path.string().c_str(), 150000, &sent), VI_SUCCESS);
  EXPECT_EQ(sent, 150000u);
  while (!done) std::this_thread::yield();
  EXPECT_TRUE(received == data.substr(0, 150000));
  // The session's own settings are as the caller left them.
  ViUInt32 timeout = 0;
  ViBoolean end = VI_FALSE;
  EXPECT_EQ(viGetAttribute(s.vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(s.vi, VI_ATTR_SEND_END_EN, &end), VI_SUCCESS);
  EXPECT_EQ(timeout, 2000u);
  EXPECT_EQ(end, VI_TRUE);
}

TEST(VisaFileIo, ReadToFileEndsAsViReadDoesAndKeepsTheRest) {
  const std::string data = pattern(140000) + "\n" + "after";
  LoopbackServer server([&](Fd fd) {
    testing_support::sendBytes(fd, data);
    testing_support::readUntilClosed(fd);
  });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  TempFile first("read_to_1.bin"), second("read_to_2.bin");
  ViUInt32 got = 0;
  // The count first: a full count is VI_SUCCESS_MAX_CNT, as for viRead.
  ASSERT_EQ(viReadToFile(s.vi, first.path.string().c_str(), 70000, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(got, 70000u);
  EXPECT_TRUE(first.contents() == data.substr(0, 70000));
  // Then the termination character, across pieces; what follows it stays for the next read.
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(viReadToFile(s.vi, second.path.string().c_str(), 1000000, &got), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(got, 70001u);
  EXPECT_TRUE(second.contents() == data.substr(70000, 70001));
  unsigned char rest[16];
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
  EXPECT_EQ(viRead(s.vi, rest, 5, &got), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rest), got), "after");
}

TEST(VisaFileIo, FileFailuresHaveTheirOwnStatuses) {
  LoopbackServer server([](Fd fd) {
    testing_support::sendBytes(fd, "data\n");
    testing_support::readUntilClosed(fd);
  });
  Open s(resourceFor(server.port()));
  ASSERT_EQ(s.status, VI_SUCCESS);
  const std::string missing = (fs::temp_directory_path() / "s11visa_no_such_dir" / "f.bin").string();
  ViUInt32 count = 7;
  EXPECT_EQ(viReadToFile(s.vi, missing.c_str(), 5, &count), VI_ERROR_FILE_ACCESS);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(viWriteFromFile(s.vi, missing.c_str(), 5, &count), VI_ERROR_FILE_ACCESS);
  EXPECT_EQ(viReadToFile(s.vi, nullptr, 5, &count), VI_ERROR_FILE_ACCESS);
#ifndef _WIN32
  // A file that opens but cannot take or give the bytes.
  EXPECT_EQ(viReadToFile(s.vi, "/dev/full", 5, &count), VI_ERROR_FILE_IO);
  EXPECT_EQ(viWriteFromFile(s.vi, fs::temp_directory_path().string().c_str(), 5, &count), VI_ERROR_FILE_IO);
#endif
}

}  // namespace
