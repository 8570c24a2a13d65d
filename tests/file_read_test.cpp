// The one reader of input files: its size bound on plain files and endless inputs, and its faults.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/file_read.h"
#include "program_run.h"

TEST(FileRead, ALargerFileIsRefusedAndAnEndlessOneIsReadOnlyToTheBound) {
    std::filesystem::path dir = programrun::freshFolder("file-read");
    std::vector<uint8_t> bytes;
    std::string fault;
    // A plain file of exactly the bound is read whole; one byte more is refused.
    const std::filesystem::path plain = dir / "plain";
    std::ofstream(plain, std::ios::binary) << std::string(1000, 'a');
    EXPECT_TRUE(readWholeFile(plain.string(), 1000, "a test file", bytes, fault)) << fault;
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(readWholeFile(plain.string(), 999, "a test file", bytes, fault));
    EXPECT_EQ(fault, "larger than 999 bytes, more than a test file can hold");
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(readWholeFile("/dev/zero", 5000000, "a test file", bytes, fault));

    // A FIFO fed without end: the reader stops one byte past the bound, and the writer, once the
    // reader has closed it, could not have put much more than that into the pipe.
    signal(SIGPIPE, SIG_IGN);
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<size_t> written{0};
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        std::vector<char> chunk(4096, 'z');
        for (;;) {
            ssize_t n = write(fd, chunk.data(), chunk.size());
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        close(fd);
    });
    // The writer may not have opened the FIFO yet; the reader then sees it empty, so it tries again.
    bool refused = false;
    for (int attempt = 0; attempt < 200 && !refused; ++attempt) {
        refused = !readWholeFile(fifo.string(), 3000000, "a test file", bytes, fault);
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(fault, "larger than 3000000 bytes, more than a test file can hold");
    EXPECT_LE(written.load(), size_t{3000001} + (size_t{1} << 20)) << "more than the bound and a pipe's worth";

    // Faults in words, the folder and the read error included.
    EXPECT_FALSE(readWholeFile(dir.string(), 10, "a test file", bytes, fault));
    EXPECT_EQ(fault, "cannot read: Is a directory");
    EXPECT_FALSE(readWholeFile((dir / "none").string(), 10, "a test file", bytes, fault));
    EXPECT_EQ(fault, "cannot open: No such file or directory");
    EXPECT_FALSE(readWholeFile("/proc/self/mem", 10, "a test file", bytes, fault));
    EXPECT_EQ(fault, "cannot read: Input/output error");
    std::filesystem::remove_all(dir);
}
