// The CIE tables of the spectral model against the published figures.

#include "ColorTemperatureTables.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using dravik::detail::cie_1931_std_colorimetric_observer;
using dravik::detail::cie_daylight_components;
using dravik::detail::SpectralRow;

template <std::size_t N>
void expectFiveNanometreRowsFrom(const std::array<SpectralRow, N>& table, std::uint64_t first) {
    // rowAt depends on this even spacing, because it computes an index instead of searching.
    for (std::size_t i = 0; i < N; ++i) EXPECT_EQ(table[i].wavelength, first + 5 * i) << i;
}

template <std::size_t N>
const SpectralRow& rowAt(const std::array<SpectralRow, N>& table, std::uint64_t wavelength) {
    // For 555 nm in a table starting at 380 the index is 175 / 5 = 35. The wavelength must be one
    // of the table's own: a lower one would wrap in the unsigned subtraction, and the index is not
    // checked.
    return table[(wavelength - table[0].wavelength) / 5];
}

struct RowCase {
    std::uint64_t wavelength;
    double values[3];
};

void expectRow(const SpectralRow& row, const RowCase& expected) {
    SCOPED_TRACE(expected.wavelength);
    EXPECT_EQ(row.wavelength, expected.wavelength);
    // Exact comparison, since the table should hold these very decimals and not computed values.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(row.values[c], expected.values[c]) << c;
}

TEST(ObserverTable, Has81RowsFrom380To780Nanometres) {
    ASSERT_EQ(cie_1931_std_colorimetric_observer.size(), 81u);
    expectFiveNanometreRowsFrom(cie_1931_std_colorimetric_observer, 380);
}

// The sums reach the rows that are not listed one by one: a single wrong digit shifts its column
// by far more than 1e-9.
TEST(ObserverTable, MatchesThePublishedColumnSumsAndRows) {
    double sums[3] = {};
    for (const SpectralRow& row : cie_1931_std_colorimetric_observer)
        for (int c = 0; c < 3; ++c) sums[c] += row.values[c];
    EXPECT_NEAR(sums[0], 21.371524, 1e-9);
    EXPECT_NEAR(sums[1], 21.371327, 1e-9);
    EXPECT_NEAR(sums[2], 21.37154, 1e-9);

    const RowCase rows[] = {
        {380, {0.001368, 0.000039, 0.00645}},
        {555, {0.51205, 1, 0.00575}},
        {600, {1.0622, 0.631, 0.0008}},
        {780, {0.000042, 0.000015, 0}},
    };
    for (const RowCase& expected : rows) expectRow(rowAt(cie_1931_std_colorimetric_observer, expected.wavelength), expected);
}

TEST(DaylightTable, Has107RowsFrom300To830Nanometres) {
    // From 300 to 830 in steps of 5 is 106 steps, hence 107 rows.
    ASSERT_EQ(cie_daylight_components.size(), 107u);
    expectFiveNanometreRowsFrom(cie_daylight_components, 300);
}

TEST(DaylightTable, MatchesThePublishedRows) {
    const RowCase rows[] = {
        {300, {0.04, 0.02, 0}},
        {305, {3.02, 2.26, 1}},
        {560, {100, 0, 0}},
        {830, {61.9, -9.8, 6.5}},
    };
    for (const RowCase& expected : rows) expectRow(rowAt(cie_daylight_components, expected.wavelength), expected);
}

TEST(DaylightTable, EveryRowBetweenTenNanometreValuesIsTheMeanOfItsNeighbours) {
    // Odd indices are the rows ending in 5, from 305 to 825 nm. The table starts and ends on a
    // ten, so each of them has two neighbours. At 305 nm the first column holds 3.02, the mean of
    // 0.04 and 6. The tolerance covers the rounding of decimals in binary.
    for (std::size_t i = 1; i + 1 < cie_daylight_components.size(); i += 2)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cie_daylight_components[i].values[c],
                        (cie_daylight_components[i - 1].values[c] + cie_daylight_components[i + 1].values[c]) / 2,
                        1e-12)
                << cie_daylight_components[i].wavelength << " nm, column " << c;
}

} // namespace
