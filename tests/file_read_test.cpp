// The one reader of input files: its size bound, plain files only, and its faults.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_read.h"
#include "program_run.h"

TEST(FileRead, ALargerFileAFifoAndADeviceAreRefused) {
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

    // Nothing but a plain file is read: a FIFO whose writer holds it open and never writes, or
    // an endless device, would hold the read for ever.
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer open at once
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    struct Refused {
        std::string path, fault;
    };
    const Refused refused[] = {
        {fifo.string(), "cannot read: a FIFO, not a plain file"},
        {"/dev/zero", "cannot read: a character device, not a plain file"},
    };
    for (const Refused& r : refused) {
        EXPECT_FALSE(readWholeFile(r.path, 5000000, "a test file", bytes, fault)) << r.path;
        EXPECT_EQ(fault, r.fault);
    }
    close(writer);
    close(reader);

    // Faults in words, the folder and the read error included.
    EXPECT_FALSE(readWholeFile(dir.string(), 10, "a test file", bytes, fault));
    EXPECT_EQ(fault, "cannot read: Is a directory");
    EXPECT_FALSE(readWholeFile((dir / "none").string(), 10, "a test file", bytes, fault));
    EXPECT_EQ(fault, "cannot open: No such file or directory");
    EXPECT_FALSE(readWholeFile("/proc/self/mem", 10, "a test file", bytes, fault));
    EXPECT_EQ(fault, "cannot read: Input/output error");
    std::filesystem::remove_all(dir);
}
