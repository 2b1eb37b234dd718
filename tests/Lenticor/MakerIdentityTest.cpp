// Makers as cameras and the catalogue spell them, reduced to one key per firm.

#include "MakerIdentity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using lenticor::detail::makerKey;

// Each pair holds the spellings and the one key they must all give. Dropping case, punctuation and
// company forms explains most rows, but "Asahi" and "OM Digital Solutions" share no word with
// "pentax" and "olympus", so they need a mapping of their own. "Voigtländer" also has to lose its
// umlaut to meet "Voigtlander".
TEST(MakerIdentity, SpellingsOfOneFirmShareAKey) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> firms = {
        {{"NIKON CORPORATION", "Nikon Corporation", "Nikon", "NIKON"}, "nikon"},
        {{"OLYMPUS IMAGING CORP.", "OLYMPUS CORPORATION", "Olympus Optical Co.,Ltd", "OM Digital Solutions",
          "Olympus"},
         "olympus"},
        {{"RICOH IMAGING COMPANY, LTD.", "Ricoh"}, "ricoh"},
        {{"PENTAX Corporation", "PENTAX", "Pentax", "Asahi"}, "pentax"},
        {{"LEICA CAMERA AG", "Leica Camera AG", "Leica"}, "leica"},
        {{"Carl Zeiss", "ZEISS", "Zeiss"}, "zeiss"},
        {{"FUJIFILM", "Fujifilm", "FUJI PHOTO FILM CO., LTD."}, "fujifilm"},
        {{"Casio Computer Co.,Ltd", "CASIO COMPUTER CO.,LTD.", "Casio"}, "casio"},
        {{"Konica Minolta Camera, Inc.", "Konica Minolta"}, "konica minolta"},
        {{"Minolta Co., Ltd.", "MINOLTA"}, "minolta"},
        {{"SONY", "Sony"}, "sony"},
        {{"Canon", "CANON"}, "canon"},
        {{"SIGMA", "Sigma"}, "sigma"},
        {{"Samsung Techwin Co.", "Samsung"}, "samsung"},
        {{"Voigtländer", "Voigtlander"}, "voigtlander"},
    };
    for (const auto& [spellings, key] : firms)
        for (const std::string& spelling : spellings) EXPECT_EQ(makerKey(spelling), key) << spelling;
}

// "Konica Minolta" contains "Minolta" as a whole word, so matching by containment would wrongly
// merge the two. A name made only of company forms, such as "Co., Ltd.", leaves an empty key, just
// as an empty name does.
TEST(MakerIdentity, DifferentFirmsKeepDifferentKeys) {
    EXPECT_NE(makerKey("Konica Minolta"), makerKey("Minolta"));
    EXPECT_NE(makerKey("Samsung"), makerKey("Samyang"));
    EXPECT_EQ(makerKey(""), "");
    EXPECT_EQ(makerKey("Co., Ltd."), "");
}

}  // namespace
