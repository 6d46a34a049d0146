// Samples read from files: the text and the binary form of one sample read
// to the same spheres, and hostile files are refused with their line.
#include "simulation/medium/sample_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "simulation/medium/philox_stream.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named by process id and test name, so tests and concurrent runs
// of the binary never share files; TearDown removes the folder with everything in it.
class SampleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("photonsim_samples_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The bytes are written in binary mode, so "\r\n" and NUL bytes reach the file unchanged. The
  // temporary stream closes at the end of the statement, so the file is complete before its path
  // is returned.
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  fs::path folder_;
};

// The little-endian bytes of a double, written apart from the reader.
std::string LittleEndian(double value) {
  // Byte k is bits >> 8k, whatever the host's byte order. For example, 1.0 has bits
  // 0x3ff0000000000000, so bytes 0 to 5 are zero, byte 6 is 0xf0 and byte 7 is 0x3f.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  std::string bytes(8, '\0');
  for (int k = 0; k < 8; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<char>((bits >> (8 * k)) & 0xff);
  return bytes;
}

// One record is 32 bytes, and its fourth double is a diameter, so callers pass twice the radius.
std::string Record(double x, double y, double z, double diameter) {
  return LittleEndian(x) + LittleEndian(y) + LittleEndian(z) + LittleEndian(diameter);
}

// A double as text that reads back to it: 17 significant digits.
std::string Text(double value) {
  // 17 significant digits are enough to restore any double exactly, which is why the tests below
  // can compare with EXPECT_EQ.
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

TEST_F(SampleFileTest, TheTextAndTheRecordsOfOneSampleReadToTheSameSpheres) {
  PhiloxStream stream(1, 2, 3);
  Spheres sample;
  for (int i = 0; i < 1000; ++i) {
    // The sample is not hard, so overlapping random spheres are taken as they come.
    const double x = 100 * stream() - 10, y = 100 * stream(), z = -1e-3 * stream(), r = 0.5 + 3 * stream();
    sample.Add(x, y, z, r);
  }
  std::string text = "x,y,z,r\n", records;
  for (std::size_t i = 0; i < sample.Count(); ++i) {
    // The separators vary on purpose: spaces around commas, a tab, and "\n" alternating with
    // "\r\n". The reader must therefore strip blanks and accept both line endings.
    text += Text(sample.x[i]) + ", " + Text(sample.y[i]) + "," + Text(sample.z[i]) + " ,\t" + Text(sample.radius[i]) +
            (i % 2 ? "\r\n" : "\n");
    records += Record(sample.x[i], sample.y[i], sample.z[i], 2 * sample.radius[i]);
  }
  const Spheres fromText = ReadSampleFile(Write("beads.csv", text));
  const Spheres fromRecords = ReadSampleFile(Write("beads.xyzd", records));
  EXPECT_EQ(fromText, sample);
  EXPECT_EQ(fromRecords, sample);
  // The same bytes read from memory under a plain name give the same spheres as the file did.
  EXPECT_EQ(ReadSample(text, SampleFormat::Csv, "beads"), sample);
}

TEST_F(SampleFileTest, ReadsTablesLongerThanABlockAcrossTheBlocksBorders) {
  // Lines and records that straddle the reader's 1 MiB blocks.
  std::string text = "x,y,z,r\n", records;
  Spheres sample;
  for (int i = 0; i < 70000; ++i) {
    sample.Add(i, 0.5 * i, -i, 1 + i % 7);
    text += std::to_string(i) + "," + Text(0.5 * i) + "," + std::to_string(-i) + "," + std::to_string(1 + i % 7) + "\n";
    records += Record(i, 0.5 * i, -i, 2 * (1 + i % 7));
  }
  records += Record(1, 2, 3, 4);
  sample.Add(1, 2, 3, 2);
  // 70001 records of 32 bytes make 2,240,032 bytes, more than 2^21, so the reader needs at least
  // three 1 MiB blocks.
  ASSERT_GT(records.size(), std::size_t{1} << 21);
  EXPECT_EQ(ReadSampleFile(Write("long.xyzd", records)), sample);
  // The extra record went into the binary form only, so it is dropped before the text is compared.
  sample.x.pop_back(), sample.y.pop_back(), sample.z.pop_back(), sample.radius.pop_back();
  // Blank lines at the very end are accepted; a blank line followed by spheres is refused, as the
  // hostile cases show.
  EXPECT_EQ(ReadSampleFile(Write("long.csv", text + "\n\n")), sample);
}

TEST_F(SampleFileTest, OverlappingSpheresAreTakenUnlessTheSampleIsHard) {
  const std::string text = "x,y,z,r\n0,0,0,1\n5,5,5,1\n1.5,0,0,1\n2,0,0,0.5\n";
  EXPECT_EQ(ReadSample(text, SampleFormat::Csv, "s.csv").Count(), 4u);
  // A distance of 2 equals the sum of the radii: touching spheres are not an overlap.
  EXPECT_EQ(ReadSample("x,y,z,r\n0,0,0,1\n2,0,0,1\n", SampleFormat::Csv, "s.csv", {.hard = true}).Count(), 2u);
  try {
    ReadSample(text, SampleFormat::Csv, "s.csv", {.hard = true});
    FAIL() << "overlaps taken";
  } catch (const SimulationError& error) {
    EXPECT_STREQ(error.what(), "s.csv: the spheres of line 2 and line 4 overlap");
  }
}

struct Hostile {
  const char* what;
  std::string bytes;
  SampleFormat format;
  // This is a prefix of the refusal, checked with find() == 0, so the text after it may be
  // anything.
  const char* message;  // what the refusal says, after the name
};

TEST_F(SampleFileTest, RefusesHostileTablesNamingTheLine) {
  const std::string header = "x,y,z,r\n";
  const Hostile cases[] = {
      {"empty", "", SampleFormat::Csv, "h is empty"},
      {"header only", header, SampleFormat::Csv, "h holds no spheres"},
      {"no header", "1,2,3,4\n", SampleFormat::Csv, "h, line 1 is not the header x,y,z,r but '1,2,3,4'"},
      {"header of five", "x,y,z,r,q\n1,2,3,4\n", SampleFormat::Csv, "h, line 1 is not the header"},
      {"garbage", header + "0,0,0,1\n\x01\xff garbage\n", SampleFormat::Csv,
       "h, line 3 holds '?? garbage', not a number"},
      {"three fields", header + "1,2,3\n", SampleFormat::Csv, "h, line 2 holds 3 fields, not the 4 of x,y,z,r"},
      {"five fields", header + "1,2,3,4,5\n", SampleFormat::Csv, "h, line 2 holds 5 fields"},
      {"empty field", header + "1,,3,4\n", SampleFormat::Csv, "h, line 2 holds '', not a number"},
      {"trailing text", header + "1,2,3,4x\n", SampleFormat::Csv, "h, line 2 holds '4x', not a number"},
      {"nan", header + "0,0,0,1\n1,nan,3,4\n", SampleFormat::Csv, "h, line 3 holds the coordinate nan"},
      {"infinite", header + "inf,0,0,1\n", SampleFormat::Csv, "h, line 2 holds the coordinate inf"},
      {"out of range", header + "1e999,0,0,1\n", SampleFormat::Csv, "h, line 2 holds '1e999', out of range"},
      {"negative radius", header + "0,0,0,-1\n", SampleFormat::Csv, "h, line 2 holds the radius -1, not a length"},
      {"zero radius", header + "0,0,0,0\n", SampleFormat::Csv, "h, line 2 holds the radius 0"},
      {"huge radius", header + "0,0,0,1e300\n", SampleFormat::Csv, "h, line 2 holds the radius 1e+300"},
      {"huge coordinate", header + "0,-1e200,0,1\n", SampleFormat::Csv, "h, line 2 holds the coordinate -1e+200"},
      {"blank inside", header + "0,0,0,1\n\n0,0,0,1\n", SampleFormat::Csv, "h, line 3 is blank, with spheres after"},
      {"long line", header + std::string(5000, '1') + "\n", SampleFormat::Csv, "h, line 2 is longer than 1024"},
      {"nul bytes", header + std::string("0,0\0,0,1\n", 9), SampleFormat::Csv, "h, line 2 holds '0?', not a number"},
      {"no records", "", SampleFormat::Xyzd, "h holds no spheres"},
      {"truncated", Record(0, 0, 0, 1) + Record(1, 1, 1, 1).substr(0, 20), SampleFormat::Xyzd,
       "h, record 2 is cut short: 20 of its 32 bytes"},
      {"nan diameter", Record(0, 0, 0, 1) + Record(0, 0, 0, std::nan("")), SampleFormat::Xyzd,
       "h, record 2 holds the diameter nan"},
      {"nan centre", Record(0, std::nan(""), 0, 1), SampleFormat::Xyzd, "h, record 1 holds the coordinate nan"},
      {"negative diameter", Record(0, 0, 0, -2), SampleFormat::Xyzd, "h, record 1 holds the diameter -2"},
      {"diameter of no radius", Record(0, 0, 0, 5e-324), SampleFormat::Xyzd, "h, record 1 holds the radius 0"},
      {"huge diameter", Record(0, 0, 0, 1e300), SampleFormat::Xyzd, "h, record 1 holds the radius 5e+299"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadSample(c.bytes, c.format, "h");
      ADD_FAILURE() << "taken";
    } catch (const SimulationError& error) {
      EXPECT_EQ(std::string(error.what()).find(c.message), 0u) << error.what();
    }
  }
}

TEST_F(SampleFileTest, RefusesMoreSpheresThanASampleMayHold) {
  try {
    ReadSample("x,y,z,r\n0,0,0,1\n0,0,0,1\n0,0,0,1\n", SampleFormat::Csv, "h", {.mostSpheres = 2});
    FAIL() << "taken";
  } catch (const SimulationError& error) {
    EXPECT_STREQ(error.what(), "h, line 4 is past the 2 spheres a sample may hold");
  }
}

// Arrays name spheres from 0, unlike lines and records, which count from 1.
TEST_F(SampleFileTest, RefusesArraysAsItRefusesTablesNamingTheSphere) {
  Spheres good;
  good.Add(0, 0, 0, 1);
  good.Add(5, 0, 0, 1);
  // The distance 1.2 is less than 1 + 0.5; moving the sphere to 1.5 makes it touch, which a hard
  // sample accepts.
  good.Add(1.2, 0, 0, 0.5);  // overlaps the first
  EXPECT_NO_THROW(CheckSample(good, "arrays"));
  Spheres touching = good;
  touching.x[2] = 1.5;
  EXPECT_NO_THROW(CheckSample(touching, "arrays", {.hard = true}));
  Spheres uneven = good;
  uneven.z.pop_back();
  Spheres notANumber = good;
  notANumber.y[1] = std::nan("");
  Spheres zero = good;
  zero.radius[2] = 0;
  struct Case {
    const char* what;
    Spheres spheres;
    SampleDemands demands;
    const char* message;
  };
  const Case cases[] = {
      {"uneven", uneven, {}, "arrays has 3, 3 and 2 coordinates for 3 radii"},
      {"empty", Spheres{}, {}, "arrays holds no spheres"},
      {"nan", notANumber, {}, "arrays, sphere 1 holds the coordinate nan"},
      {"zero radius", zero, {}, "arrays, sphere 2 holds the radius 0"},
      {"too many", good, {.mostSpheres = 2}, "arrays, sphere 2 is past the 2 spheres a sample may hold"},
      {"overlap", good, {.hard = true}, "arrays: the spheres of sphere 0 and sphere 2 overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CheckSample(c.spheres, "arrays", c.demands);
      ADD_FAILURE() << "taken";
    } catch (const SimulationError& error) {
      EXPECT_EQ(std::string(error.what()).find(c.message), 0u) << error.what();
    }
  }
}

std::string RefusalOf(const fs::path& file) {
  try {
    ReadSampleFile(file);
  } catch (const SimulationError& error) {
    return error.what();
  }
  // A read that succeeds gives an empty refusal, so the find() checks in the callers fail.
  return "";
}

TEST_F(SampleFileTest, RefusesADirectoryAndAMissingFile) {
  const std::string directory = RefusalOf(folder_);
  EXPECT_NE(directory.find("is a directory"), std::string::npos) << directory;
  const std::string missing = RefusalOf(folder_ / "none.csv");
  EXPECT_NE(missing.find("cannot open"), std::string::npos) << missing;
}

TEST_F(SampleFileTest, StopsAtTheFirstBadLineOfAnEndlessFile) {
  // Endless zeros: a line that never ends, or a record of diameter 0.
  EXPECT_NE(RefusalOf("/dev/zero").find("line 1 is longer than"), std::string::npos);
  // Through a .xyzd name the same zeros are read as records, and the first of them has diameter 0.
  fs::create_symlink("/dev/zero", folder_ / "zeros.xyzd");
  EXPECT_NE(RefusalOf(folder_ / "zeros.xyzd").find("record 1 holds the diameter 0"), std::string::npos);
  // Endless garbage after the header, through a pipe that a writer keeps
  // filling until the reader is gone.
  const fs::path pipe = folder_ / "garbage.csv";
  // Opening a FIFO waits until both ends are open, so the writer thread and the reader meet there.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // SIGPIPE is ignored so that once the reader closes, the writer's fputs or fflush fails and ends
  // its loop instead of killing the process. The old handler is restored after the join.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    std::FILE* out = std::fopen(pipe.c_str(), "w");
    if (out == nullptr) return;
    std::fputs("x,y,z,r\n1,2,3,4\n", out);
    // Flushing each line hands the data to the reader at once and surfaces write errors as soon as
    // they happen.
    while (std::fputs("no,table,here,at all\n", out) >= 0 && std::fflush(out) == 0) {
    }
    std::fclose(out);
  });
  const std::string message = RefusalOf(pipe);
  writer.join();
  std::signal(SIGPIPE, previous);
  EXPECT_NE(message.find("line 3 holds 'no', not a number"), std::string::npos) << message;
}

}  // namespace
}  // namespace photonsim
