// The IIO accelerometer reader over device directories the test writes: the
// turn from raw counts to the device's gravity in g, the files it refuses
// and why, the search for the first device with accelerations, and the
// mount matrix's text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/linux/IioAccelerometer.h"

using namespace engine;

namespace {

// Owns a directory of its own under /tmp for as long as the object lives, so cases that each build
// an IioTree see none of each other's files.
class IioTree {
public:
    IioTree() {
        // mkdtemp writes the chosen name over the six X, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velmo-iio-XXXXXX";
        m_root = ::mkdtemp(pattern);
    }
    ~IioTree() { std::filesystem::remove_all(m_root); }
    const std::string& root() const { return m_root; }

    // A directory below the root holding the files (name -> text).
    std::string device(const std::string& name, const std::map<std::string, std::string>& files) const {
        const std::string dir = m_root + "/" + name;
        std::filesystem::create_directories(dir);
        for (const auto& [file, text] : files) {
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before a reader opens it.
            std::ofstream(dir + "/" + file) << text;
        }
        return dir;
    }

private:
    std::string m_root;
};

// The starting point for the tables: 1000 counts * 0.00980665 = 9.80665 m/s^2, which is 1 g on z.
// Offsets, per-axis scales and the mount matrix are left out, so a case that adds one shows its
// effect.
std::map<std::string, std::string> faceUpFiles() {
    return {{"name", "fake_accel\n"},
            {"in_accel_x_raw", "0\n"},
            {"in_accel_y_raw", "0\n"},
            {"in_accel_z_raw", "1000\n"},
            {"in_accel_scale", "0.009806650\n"}};
}

} // namespace

// Each row is a set of changes to the face-up files and the reading expected, which is -(raw +
// offset) * scale / 9.80665 turned by the matrix. With an offset of -500, x gives -(0 - 500) *
// 0.00980665 / 9.80665 = 0.5 and z gives -(1000 - 500) / 1000 = -0.5. The quarter turn takes the
// counts (200, 0, 1000) to (200, -1000, 0), which reads (-0.2, 1, 0).
TEST(IioAccelerometerTest, ReadingsAreTheDevicesGravityInG) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> changes; // "" removes a file
        double x, y, z;
    } cases[] = {
        {"face up: +g on z reads z = -1", {}, 0, 0, -1},
        {"upright portrait", {{"in_accel_z_raw", "0"}, {"in_accel_y_raw", "1000"}}, 0, -1, 0},
        {"upside down", {{"in_accel_z_raw", "0"}, {"in_accel_y_raw", "-1000"}}, 0, 1, 0},
        {"offset before scale", {{"in_accel_offset", "-500\n"}}, 0.5, 0.5, -0.5},
        {"per-axis offset wins", {{"in_accel_offset", "-500"}, {"in_accel_z_offset", "0"}}, 0.5, 0.5, -1},
        {"per-axis scale wins", {{"in_accel_z_scale", "0.0049033250"}}, 0, 0, -0.5},
        {"per-axis scales alone",
         {{"in_accel_scale", ""},
          {"in_accel_x_scale", "1"},
          {"in_accel_y_scale", "1"},
          {"in_accel_z_scale", "0.0196133"}},
         0,
         0,
         -2},
        {"identity matrix", {{"in_accel_mount_matrix", "1, 0, 0; 0, 1, 0; 0, 0, 1\n"}}, 0, 0, -1},
        {"a quarter turn about x",
         {{"in_accel_mount_matrix", "1, 0, 0; 0, 0, -1; 0, 1, 0"}, {"in_accel_x_raw", "200"}},
         -0.2,
         1,
         0},
        {"a half turn, decimal entries", {{"in_accel_mount_matrix", "-1.0, 0, 0; 0, -1, 0; 0, 0, -1.0"}}, 0, 0, 1},
        {"negative raw and a plus sign", {{"in_accel_x_raw", "-250"}, {"in_accel_scale", "+0.00980665"}}, 0.25, 0, -1},
        {"spaces around numbers", {{"in_accel_z_raw", "  1000 \n"}}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        IioTree tree;
        std::map<std::string, std::string> files = faceUpFiles();
        for (const auto& [file, text] : c.changes) {
            if (text.empty()) {
                files.erase(file);
            } else {
                files[file] = text;
            }
        }
        const std::string dir = tree.device("iio:device0", files);
        IioReading reading;
        std::string why;
        ASSERT_TRUE(IioAccelerometer::read(dir, &reading, &why)) << c.what << ": " << why;
        EXPECT_NEAR(reading.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(reading.y, c.y, 1e-9) << c.what;
        EXPECT_NEAR(reading.z, c.z, 1e-9) << c.what;
        // EXPECT_NEAR takes -0.0 for 0, so the sign is looked at separately: negating a plain 0
        // would give -0.
        EXPECT_FALSE(std::signbit(reading.x) && reading.x == 0) << c.what << ": a level axis reads -0";
    }
}

// Each row spoils one file. The integer rows cover empty text, trailing letters, a fraction and a
// value past 64 bits; the scale rows cover not-a-number, infinity, overflow and a decimal comma.
TEST(IioAccelerometerTest, FilesThatCannotBeReadAreRefusedWithTheirName) {
    struct Case {
        const char* file;
        // Optional, because empty text is a case here: "" writes an empty file and only nullopt
        // takes the file away.
        std::optional<std::string> text; // none: removed
        // Looked for inside the message, so a row may give just part of it, as the shorter mount
        // matrix texts do.
        const char* why;
    } cases[] = {
        {"in_accel_x_raw", std::nullopt, "in_accel_x_raw is missing"},
        {"in_accel_z_raw", std::nullopt, "in_accel_z_raw is missing"},
        {"in_accel_y_raw", "", "in_accel_y_raw holds no integer"},
        {"in_accel_y_raw", "12abc", "in_accel_y_raw holds no integer"},
        {"in_accel_y_raw", "1.5", "in_accel_y_raw holds no integer"},
        {"in_accel_y_raw", "99999999999999999999", "in_accel_y_raw holds no integer"},
        {"in_accel_scale", std::nullopt, "neither in_accel_scale nor in_accel_x_scale is there"},
        {"in_accel_scale", "nan", "in_accel_scale holds no finite number"},
        {"in_accel_scale", "inf", "in_accel_scale holds no finite number"},
        {"in_accel_scale", "1e999", "in_accel_scale holds no finite number"},
        {"in_accel_scale", "0,0098", "in_accel_scale holds no finite number"},
        {"in_accel_offset", "x", "in_accel_offset holds no finite number"},
        {"in_accel_y_scale", "-", "in_accel_y_scale holds no finite number"},
        {"in_accel_mount_matrix", "1, 0, 0; 0, 1, 0", "in_accel_mount_matrix is not three rows of three numbers"},
        {"in_accel_mount_matrix", "1, 0, 0; 0, 1, 0; 0, 0, 1; 0", "in_accel_mount_matrix is not three rows"},
        {"in_accel_mount_matrix", "1 0 0; 0 1 0; 0 0 1", "in_accel_mount_matrix is not three rows"},
        {"in_accel_mount_matrix", "1, 0, 0; 0, 1, 0; 0, 0, nan", "in_accel_mount_matrix is not three rows"},
        {"in_accel_scale", std::string(5000, '1'), "in_accel_scale is longer than 4096 bytes"},
        {"in_accel_scale", "1e300", "the reading is not finite"},
    };
    for (const Case& c : cases) {
        IioTree tree;
        std::map<std::string, std::string> files = faceUpFiles();
        if (c.text) {
            files[c.file] = *c.text;
        } else {
            files.erase(c.file);
        }
        // A scale of 1e300 is finite, and 1000 counts give 1e303, still finite. The raw count of
        // 1e18 fits 64 bits and brings the product to 1e318, past the largest double, so each file
        // is valid and only the result is refused.
        if (std::string(c.file) == "in_accel_scale" && c.text && *c.text == "1e300") {
            files["in_accel_z_raw"] = "1000000000000000000";
        }
        const std::string dir = tree.device("iio:device0", files);
        IioReading reading;
        std::string why;
        EXPECT_FALSE(IioAccelerometer::read(dir, &reading, &why)) << c.file;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.file << ": " << why;
    }
}

TEST(IioAccelerometerTest, FifosAndDirectoriesAreNoFilesAndNeverBlock) {
    for (const char* file : {"in_accel_x_raw", "in_accel_scale", "in_accel_mount_matrix"}) {
        IioTree tree;
        std::map<std::string, std::string> files = faceUpFiles();
        // mkfifo fails on a name that exists, so the regular file must not be written first; for
        // the mount matrix, absent from the set, erase does nothing.
        files.erase(file);
        const std::string dir = tree.device("iio:device0", files);
        // A FIFO with no writer: a blocking open would wait for one forever.
        ASSERT_EQ(::mkfifo((dir + "/" + file).c_str(), 0600), 0);
        IioReading reading;
        std::string why;
        EXPECT_FALSE(IioAccelerometer::read(dir, &reading, &why)) << file;
        EXPECT_EQ(why, std::string(file) + " is not a regular file");
    }
    IioTree tree;
    std::map<std::string, std::string> files = faceUpFiles();
    files.erase("in_accel_offset");
    const std::string dir = tree.device("iio:device0", files);
    std::filesystem::create_directory(dir + "/in_accel_offset");
    IioReading reading;
    std::string why;
    EXPECT_FALSE(IioAccelerometer::read(dir, &reading, &why));
    EXPECT_NE(why.find("in_accel_offset "), std::string::npos) << why;
}

TEST(IioAccelerometerTest, TheFirstDeviceWithThreeAccelerationsIsFound) {
    IioTree tree;
    std::string why;
    EXPECT_EQ(IioAccelerometer::findDevice(tree.root(), &why), "");
    EXPECT_NE(why.find("no device under " + tree.root()), std::string::npos) << why;
    tree.device("iio:device2", {{"name", "als\n"}, {"in_illuminance_raw", "12"}});
    tree.device("iio:device3", {{"in_accel_x_raw", "0"}, {"in_accel_y_raw", "0"}}); // two axes only
    // Numbers must be compared as numbers: as text, iio:device10 sorts before iio:device4.
    tree.device("iio:device10", faceUpFiles());
    tree.device("iio:device4", faceUpFiles());
    // Complete files under a name with a tail after the number, or with another prefix, do not
    // make a candidate.
    tree.device("iio:device4x", faceUpFiles());
    tree.device("trigger0", faceUpFiles());
    EXPECT_EQ(IioAccelerometer::findDevice(tree.root(), &why), tree.root() + "/iio:device4");
    EXPECT_EQ(IioAccelerometer::deviceName(tree.root() + "/iio:device4"), "fake_accel");
    EXPECT_EQ(IioAccelerometer::deviceName(tree.root() + "/iio:device3"), "");
    // With device4 gone, device4x would be next if its number were read up to the x; device10
    // being found shows it is skipped.
    std::filesystem::remove_all(tree.root() + "/iio:device4");
    EXPECT_EQ(IioAccelerometer::findDevice(tree.root(), &why), tree.root() + "/iio:device10");
    EXPECT_EQ(IioAccelerometer::findDevice(tree.root() + "/missing", &why), "");
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

TEST(IioAccelerometerTest, MountMatricesAreRowsOfTheKernelsText) {
    double m[3][3] = {};
    ASSERT_TRUE(IioAccelerometer::parseMountMatrix("0, 1, 0; -1, 0, 0; 0, 0, 0.5\n", m));
    const double want[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 0.5}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(m[r][c], want[r][c]) << r << "," << c;
        }
    }
    for (const char* bad : {"", ";;", "1,0,0;0,1,0;0,0,", "1, 0, 0; 0, 1, 0; 0, 0, 1;", "a, b, c; d, e, f; g, h, i"}) {
        // Only the first cell is 7, the rest are 0. The third text has eight good numbers before
        // it fails, so a parser storing as it goes would turn the 7 into 1; the result may be
        // written only once all nine are read.
        double untouched[3][3] = {{7}};
        EXPECT_FALSE(IioAccelerometer::parseMountMatrix(bad, untouched)) << bad;
        EXPECT_EQ(untouched[0][0], 7) << bad;
    }
}
