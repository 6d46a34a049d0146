// Parameter files: every key written reads back to the same bits, and a file
// that is wrong is refused naming the key and its line.
#include "simulation/config/parameter_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

// Reads the text as p.toml and maps each key to the text of its value as read; the checks below
// compare these texts. A file the reader rejects throws instead.
std::map<std::string, std::string> TextsOf(const std::string& file) {
  std::map<std::string, std::string> texts;
  for (const ParameterSetting& setting : ReadParameterFile(file, "p.toml")) {
    texts[std::string(setting.parameter->key)] = setting.text;
  }
  return texts;
}

// Compares bit patterns rather than using ==, so −0.0 read back as 0.0, or a value off in its last
// bit, fails.
std::uint64_t Bits(const std::string& text) { return std::bit_cast<std::uint64_t>(TextToFloat(text)); }

// The values are written by ParameterFileText and read back. Every optional part is set (a
// Gaussian source, absorption, a Philox seed, two targets) so the file holds every key
// ParameterList knows, which the set comparison checks.
TEST(ParameterFile, ReadsBackEveryKeyToTheSameBits) {
  // Values whose shortest text is long, or whose text a careless writer rounds.
  const Parameters parameters{.scatterers = 1000000,
                              .radius = 4.9406564584124654e-324,
                              .cavity = {0.1, 1e100, 2.2250738585072014e-308, 0.30000000000000004, 1.0},
                              .direction = {-0.0, 1e-200, 0.7071067811865476},
                              .pathLimit = 0,
                              .source = {SourceKind::Gaussian, 0.1, 1e-300, 0.30000000000000004},
                              .absorption = {2.2250738585072014e-308, 0.1}};
  RunOptions run;
  // count + first sums exactly to INT64_MAX, and the written count must read 9223372036854775807 −
  // 5 = 9223372036854775802.
  run.count = std::numeric_limits<std::int64_t>::max() - 5;
  run.first = 5;
  run.maxScatterings = 7;
  run.media.generator = Generator::Philox;
  // The largest 64-bit seed lies beyond a TOML integer's signed range, yet it must come back as
  // the digits 18446744073709551615.
  run.media.seed = std::numeric_limits<std::uint64_t>::max();
  // Targets must be written back as the text they were parsed from, joined by a space.
  run.until = {ParsePrecisionTarget("length:0.5%"), ParsePrecisionTarget("lost:1e-3")};
  const std::map<std::string, std::string> texts = TextsOf(ParameterFileText(parameters, run));

  std::set<std::string> keys;
  for (const ParameterInfo& parameter : ParameterList()) keys.insert(std::string(parameter.key));
  std::set<std::string> read;
  for (const auto& [key, text] : texts) read.insert(key);
  EXPECT_EQ(read, keys);

  // entryX and entryY are optionals, dereferenced here because the source initialiser gives them
  // values; the others are plain doubles.
  const std::pair<const char*, double> reals[] = {
      {"radius", parameters.radius},         {"lx", parameters.cavity.lx},
      {"ly", parameters.cavity.ly},          {"l", parameters.cavity.l},
      {"xd", parameters.direction.x},        {"yd", parameters.direction.y},
      {"zd", parameters.direction.z},        {"wall_reflection", parameters.cavity.wallReflection},
      {"output_reflection", parameters.cavity.outputReflection},
      {"entry_x", *parameters.source.entryX},
      {"entry_y", *parameters.source.entryY},
      {"beam_radius", parameters.source.beamRadius},
      {"absorption", parameters.absorption.rate},
      {"sphere_reflectivity", parameters.absorption.sphereReflectivity}};
  for (const auto& [key, value] : reals) {
    EXPECT_EQ(Bits(texts.at(key)), std::bit_cast<std::uint64_t>(value)) << key << " read as " << texts.at(key);
  }
  EXPECT_EQ(texts.at("scatterers"), "1000000");
  EXPECT_EQ(texts.at("paths"), "9223372036854775802");
  EXPECT_EQ(texts.at("first_path"), "5");
  EXPECT_EQ(texts.at("max_scatterings"), "7");
  EXPECT_EQ(texts.at("generator"), "philox");
  EXPECT_EQ(texts.at("seed"), "18446744073709551615");
  EXPECT_EQ(texts.at("until"), "length:0.5% lost:1e-3");
  EXPECT_EQ(texts.at("source"), "gaussian");
}

// Left out, an entry coordinate is the centre and every other key its default.
TEST(ParameterFile, WritesTheSourceAndTheAbsorptionOnlyWhenNotTheDefaults) {
  const Parameters defaults = ConvertParameters(ParameterTexts{});
  RunOptions run;
  run.count = 1;
  const std::string text = ParameterFileText(defaults, run);
  // With source and absorption at their defaults, the text must hold no "key =" for any of these
  // six.
  for (const char* key : {"source", "entry_x", "entry_y", "beam_radius", "absorption", "sphere_reflectivity"}) {
    EXPECT_EQ(text.find(std::string(key) + " ="), std::string::npos) << key;
  }
  Parameters onlyX = defaults;
  onlyX.source.entryX = 20.0;
  // Only entry_x differs from the defaults, so entry_x alone of the source keys is written back.
  const std::map<std::string, std::string> texts = TextsOf(ParameterFileText(onlyX, run));
  EXPECT_EQ(texts.at("entry_x"), "20");
  EXPECT_EQ(texts.count("entry_y"), 0u);
  Parameters read = defaults;
  // ConvertSourceOrAbsorption is handed every key read, not just the source and absorption ones.
  // For read to equal onlyX, the others must leave it unchanged.
  for (const auto& [key, value] : texts) ConvertSourceOrAbsorption(key, value, read);
  EXPECT_EQ(read, onlyX);
}

TEST(ParameterFile, LeavesOutTheSeedOfTheLcgAndUntilWithoutTargets) {
  RunOptions run;
  run.count = 100001;
  const std::string file = ParameterFileText(
      {.scatterers = 4000, .radius = 2.5, .cavity = {100, 100, 100}, .direction = {0, 0, 1}, .pathLimit = 0}, run);
  // The whole file text is fixed. Reals keep a ".0" so TOML reads them as floats, and integers are
  // bare. The lcg generator writes no seed, an empty until writes no line, and default source and
  // absorption keys are left out.
  EXPECT_EQ(file,
            "# photonsim parameters\nscatterers = 4000\nradius = 2.5\nlx = 100.0\nly = 100.0\nl = 100.0\n"
            "xd = 0.0\nyd = 0.0\nzd = 1.0\nwall_reflection = 0.0\noutput_reflection = 0.0\npaths = 100001\n"
            "first_path = 0\nmax_scatterings = 1000000\ngenerator = \"lcg\"\n");
}

// The lazy generator keeps its seed, and its count may pass 32 bits up to its cap.
TEST(ParameterFile, ReadsBackTheLazyGeneratorWithItsSeedAndCount) {
  Parameters parameters = ConvertParameters(ParameterTexts{});
  // 2^53 = 9007199254740992, past 32 bits and equal to the lazy generator's cap named in the
  // refusals below; the count must be written in full.
  parameters.scatterers = std::int64_t{1} << 53;
  RunOptions run;
  run.count = 1;
  run.media = {Generator::Lazy, {}, 12345};
  const std::map<std::string, std::string> texts = TextsOf(ParameterFileText(parameters, run));
  EXPECT_EQ(texts.at("scatterers"), "9007199254740992");
  EXPECT_EQ(texts.at("generator"), "lazy");
  EXPECT_EQ(texts.at("seed"), "12345");
}

TEST(ParameterFile, TakesIntegersForRealsAndASeedAsDigits) {
  // An integer is taken where a real is expected and keeps its text "40". The seed comes as a
  // quoted string because 2^64 − 1 exceeds TOML's signed 64-bit integers.
  const std::map<std::string, std::string> texts =
      TextsOf("lx = 40\nseed = \"18446744073709551615\"\nuntil = \"length:1%\"\n");
  EXPECT_EQ(texts.at("lx"), "40");
  EXPECT_EQ(texts.at("seed"), "18446744073709551615");
  EXPECT_EQ(texts.at("until"), "length:1%");
}

// A case's name in the test list: the file's first key and the case's place.
template <typename Case>
std::string NameOfCase(const testing::TestParamInfo<Case>& info) {
  std::string key;
  // Keeps the letters, digits and underscores before the first space, "=" or "[", skipping others
  // such as newlines. "\n\nradius = ..." at place 1 gives radius_1, and "[lx]" at place 6 gives
  // empty_6. Appending the place keeps names unique where keys repeat, as gtest requires.
  for (const char* c = info.param.file; *c != '\0' && *c != ' ' && *c != '=' && *c != '['; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_') key += *c;
  }
  return (key.empty() ? "empty" : key) + "_" + std::to_string(info.index);
}

// A file's text and the exact what() text its refusal must give, in the form file:line: key:
// reason.
struct Refusal {
  const char* file;
  const char* message;
};

class RefusedParameterFile : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedParameterFile, NamesTheKeyAndItsLine) {
  // FAIL() reports a file that was taken. An exception other than SimulationError is not caught
  // and fails the test as thrown.
  try {
    ReadParameterFile(GetParam().file, "p.toml");
    FAIL() << "taken: " << GetParam().file;
  } catch (const SimulationError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// Each case is refused while the file is read, before settings are checked together. A size over
// 1e+100 and a direction component under 1e-200 are refused here. inf and nan are refused as texts
// before any range check. scatterers past 2^53 is refused whatever the generator, while the lcg's
// lower cap is left to CheckSettingsTogether.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedParameterFile,
    testing::Values(
        Refusal{"radius = 2.5\nsize = 3\n", "p.toml:2: size: not a parameter this program knows"},
        Refusal{"\n\nradius = \"big\"\n", "p.toml:3: radius: a number is expected, not a string"},
        Refusal{"scatterers = 2.5\n", "p.toml:1: scatterers: an integer is expected, not a real number"},
        Refusal{"generator = 1\n", "p.toml:1: generator: a string is expected, not an integer"},
        Refusal{"until = [1]\n", "p.toml:1: until: a string or an array of strings is expected, not an array"},
        Refusal{"lx = true\n", "p.toml:1: lx: a number is expected, not a boolean"},
        Refusal{"[lx]\n", "p.toml:1: lx: a number is expected, not a table"},
        Refusal{"lx = 1e200\n", "p.toml:1: lx: a cavity size must be at most 1e+100, so that no step can overflow"},
        Refusal{"lx = inf\n", "p.toml:1: lx: 'inf' is not a valid floating point value"},
        Refusal{"lx = nan\n", "p.toml:1: lx: 'nan' is not a valid floating point value"},
        // A file's count may be for any generator: the command line may give lazy.
        Refusal{"scatterers = 9007199254740993\n",
                "p.toml:1: scatterers: the number of scatterers must be from 0 to 9007199254740992"},
        Refusal{"scatterers = -1\n", "p.toml:1: scatterers: the number of scatterers must be from 0 to 9007199254740992"},
        Refusal{"wall_reflection = 1.5\n", "p.toml:1: wall_reflection: a reflection coefficient must be from 0 to 1"},
        Refusal{"xd = 1e-300\n",
                "p.toml:1: xd: a direction component must be 0 or from 1e-200 to 1e+50 in size, so that no step can "
                "overflow"},
        Refusal{"paths = 0\n", "p.toml:1: paths: '0' is not a number of paths from 1 to 9223372036854775807"},
        Refusal{"seed = -1\n", "p.toml:1: seed: '-1' is not a seed from 0 to 2^64 - 1"},
        Refusal{"generator = \"mt\"\n", "p.toml:1: generator: 'mt' is not one of lcg, philox, lazy"},
        Refusal{"max_scatterings = 0\n",
                "p.toml:1: max_scatterings: '0' is not a number of scatterings from 1 to 2147483647"}),
    NameOfCase<Refusal>);

TEST(ParameterFile, RefusesTextThatIsNotTomlWithItsPlace) {
  try {
    ReadParameterFile("radius = 2.5\nlx = \n", "p.toml");
    FAIL();
  } catch (const SimulationError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("p.toml:2:")) << error.what();
  }
  EXPECT_THROW(ReadParameterFile("radius = 2.5\nradius = 3\n", "p.toml"), SimulationError);
  EXPECT_THROW(ReadParameterFile(std::string("lx = \"\xff\"\n"), "p.toml"), SimulationError);
}

// Letters outside ASCII: ignored in a comment, refused in a value or a key
// (where they once led the parser into undefined behaviour).
TEST(ParameterFile, TakesLettersOutsideAsciiInCommentsAlone) {
  // Non-ASCII bytes in a whole-line comment and in a trailing comment still leave one setting, l.
  // The loop puts them in a key, between "=" and the value, after a value and inside a string, and
  // each must be refused.
  EXPECT_EQ(ReadParameterFile("# \xc3\xa9paisseur du film\nl = 12.5 # \xd1\x83\n", "p.toml").size(), 1u);
  for (const char* file : {"l\xd1\x83 = 1\n", "lx =\xc3\xa9 1\n", "lx = 1\xc3\xa9\n", "generator = \"\xc3\xa9\"\n"}) {
    EXPECT_THROW(ReadParameterFile(file, "p.toml"), SimulationError) << file;
  }
}

// A file's values checked against one another, with values given beside it
// (an option, a keyword: line 0); "" where they are taken.
struct Together {
  const char* file;
  std::vector<std::pair<const char*, const char*>> beside;
  // The exact what() text, or empty where the settings are taken.
  const char* message;
};

class SettingsTogether : public testing::TestWithParam<Together> {};

TEST_P(SettingsTogether, AreRefusedAtTheFilesLineOfTheFirstKeyAtFault) {
  std::vector<ParameterSetting> settings = ReadParameterFile(GetParam().file, "p.toml");
  for (const auto& [key, text] : GetParam().beside) settings.push_back({FindParameter(key), text, 0});
  // Stays empty when CheckSettingsTogether returns, so taken cases compare "" with "".
  std::string message;
  try {
    CheckSettingsTogether(settings, "p.toml");
  } catch (const SimulationError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, GetParam().message);
}

// A seed is refused while the generator is lcg, even when lcg is only the default, yet a seed
// given beside a file naming lcg is taken. A disc of radius 60 about 50,50 overflows 100 by 100
// but fits 200 by 200. A Gaussian beam needs twice its radius, and 20 − 30 falls below 0. A lazy
// medium with xd = 1 reaches |D|² = 2, over 1. A value beside the file that fails alone raises
// nothing here.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTogether,
    testing::Values(
        Together{"generator = \"lcg\"\nseed = 3\n", {}, "p.toml:2: seed: a seed needs generator philox or lazy: "
                                                        "the lcg generator always starts afresh"},
        Together{"radius = 2\nseed = 0\n", {}, "p.toml:2: seed: a seed needs generator philox or lazy: the lcg "
                                               "generator always starts afresh"},
        Together{"generator = \"philox\"\nseed = 3\n", {}, ""},
        Together{"seed = 3\n", {{"generator", "lazy"}}, ""},
        // The front end that took a seed beside the file names it in its own words.
        Together{"generator = \"lcg\"\n", {{"seed", "3"}}, ""},
        Together{"source = \"disc\"\nbeam_radius = 60\n", {},
                 "p.toml:2: beam_radius: the disc of radius 60 about 50,50 does not fit on the face z = 0, 100 by 100"},
        Together{"source = \"disc\"\nbeam_radius = 60\n", {{"lx", "200"}, {"ly", "200"}}, ""},
        Together{"source = \"disc\"\nlx = 100\n", {{"beam_radius", "60"}}, ""},
        Together{"source = \"gaussian\"\nentry_x = 20\nbeam_radius = 15\n", {},
                 "p.toml:3: beam_radius: the Gaussian beam's disc of twice its radius, 30, about 20,50 does not fit "
                 "on the face z = 0, 100 by 100"},
        Together{"lx = 10\nentry_x = 20\n", {},
                 "p.toml:2: entry_x: the entry point 20,50 lies outside the face z = 0, 10 by 100"},
        // The first of the direction's keys the file gives is named.
        Together{"radius = 1\nzd = 0\n", {},
                 "p.toml:2: zd: the direction's squared length must be finite and greater than 0"},
        Together{"xd = 0\nzd = 0\n", {}, "p.toml:1: xd: the direction's squared length must be finite and greater "
                                         "than 0"},
        Together{"zd = 0\n", {{"yd", "1"}}, ""},
        Together{"scatterers = 2000000\n", {},
                 "p.toml:1: scatterers: the number of scatterers must be from 0 to 1000000 for the lcg generator; the "
                 "lazy generator takes up to 2^53"},
        Together{"scatterers = 2000000\n", {{"generator", "lazy"}}, ""},
        Together{"generator = \"lazy\"\nscatterers = 2000000000\nlx = 10\nly = 10\nl = 10\n", {},
                 "p.toml:2: scatterers: a lazy medium this dense would hold about 250000000 centres in each of its "
                 "cells, more than 65536: fewer or smaller spheres, or a larger box"},
        Together{"generator = \"lazy\"\nxd = 1\n", {},
                 "p.toml:2: xd: a lazy medium takes a direction of length at most 1 (to within 1e-12 in its square), "
                 "which keeps its search near the ray; |D|² is 2"},
        Together{"first_path = 9223372036854775807\n", {},
                 "p.toml:1: first_path: the last path's number would pass 9223372036854775807"},
        Together{"paths = 9223372036854775807\n", {{"first_path", "1"}}, ""},
        Together{"first_path = 9223372036854775806\npaths = 1\n", {}, ""},
        // A value beside the file that fails alone is left to the front end.
        Together{"source = \"disc\"\nbeam_radius = 60\n", {{"lx", "abc"}}, ""}),
    NameOfCase<Together>);

}  // namespace
}  // namespace photonsim
