// Replays each input kept in regressions/ exactly as the load fuzzer runs it, and expects the
// outcome recorded for it in regressions/outcomes.txt.
#include "LoadSearchCheck.h"
#include "SaveGameBuilder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bkwtest::TLoadCheckOutcome;

fs::path RegressionsDir() {
    return bkwtest::TestPath("BKW_REGRESSIONS_DIR");
}

const std::map<std::string, TLoadCheckOutcome> OutcomeNames = {
    {"loaded", TLoadCheckOutcome::Loaded},
    {"compressed", TLoadCheckOutcome::Compressed},
    {"read-error", TLoadCheckOutcome::ReadError},
    {"range-error", TLoadCheckOutcome::RangeError},
};

// "<file> <outcome> <detail>": for an error, the detail is a phrase its message must contain;
// for a loaded savegame, the number of players written to the search file.
struct TRegression {
    std::string File;
    std::string Outcome;
    std::string Detail;
};

std::vector<TRegression> ReadManifest() {
    std::ifstream in(RegressionsDir() / "outcomes.txt");
    std::vector<TRegression> regressions;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        TRegression regression;
        fields >> regression.File >> regression.Outcome >> std::ws;
        std::getline(fields, regression.Detail);
        regressions.push_back(regression);
    }
    return regressions;
}

TEST(FuzzRegressions, ManifestNamesEveryInputOnce) {
    std::vector<std::string> listed;
    for (const TRegression& regression : ReadManifest()) {
        EXPECT_EQ(OutcomeNames.count(regression.Outcome), 1u) << regression.File;
        EXPECT_FALSE(regression.Detail.empty()) << regression.File;
        listed.push_back(regression.File);
    }
    std::vector<std::string> present;
    for (const fs::directory_entry& entry : fs::directory_iterator(RegressionsDir()))
        if (entry.path().filename() != "outcomes.txt")
            present.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    std::sort(present.begin(), present.end());
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed, present);
}

TEST(FuzzRegressions, EachInputHasItsRecordedOutcome) {
    for (const TRegression& regression : ReadManifest()) {
        SCOPED_TRACE(regression.File);
        const auto expected = OutcomeNames.find(regression.Outcome);
        ASSERT_NE(expected, OutcomeNames.end());
        const std::vector<std::uint8_t> input =
            bkwtest::ReadFileBytes(RegressionsDir() / regression.File);
        bkwtest::TTempDir dir;
        fs::create_directory(dir / "search");
        bkwtest::TCurrentDir inDir(dir.Path());

        const bkwtest::TLoadCheckResult result =
            bkwtest::CheckLoadSearchWrite(input.data(), input.size());

        EXPECT_EQ(result.Outcome, expected->second);
        if (result.Outcome == TLoadCheckOutcome::Loaded) {
            EXPECT_EQ(std::to_string(result.Matches), regression.Detail);
        } else if (result.Outcome != TLoadCheckOutcome::Compressed) {
            EXPECT_NE(result.Error.find(regression.Detail), std::string::npos) << result.Error;
        }
    }
}

} // namespace
