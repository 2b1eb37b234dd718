#pragma once

#include <cstddef>
#include <cstdint>

// Small fixed-size vector values of the develop object's interface. Each is a
// plain value of exactly the stated size, with lane access by index.

struct alignas(16) simd_float4 {
    float lanes[4];
    constexpr float& operator[](std::size_t i) { return lanes[i]; }
    constexpr float operator[](std::size_t i) const { return lanes[i]; }
    friend constexpr bool operator==(const simd_float4&, const simd_float4&) = default;
};

struct alignas(8) simd_float2 {
    float lanes[2];
    constexpr float& operator[](std::size_t i) { return lanes[i]; }
    constexpr float operator[](std::size_t i) const { return lanes[i]; }
    friend constexpr bool operator==(const simd_float2&, const simd_float2&) = default;
};

struct alignas(8) simd_ushort4 {
    std::uint16_t lanes[4];
    constexpr std::uint16_t& operator[](std::size_t i) { return lanes[i]; }
    constexpr std::uint16_t operator[](std::size_t i) const { return lanes[i]; }
    friend constexpr bool operator==(const simd_ushort4&, const simd_ushort4&) = default;
};

// Two unsigned 32-bit lanes in 8 bytes: black level (lane 0) and white level (lane 1).
struct alignas(8) simd_uint2 {
    std::uint32_t lanes[2];
    constexpr std::uint32_t& operator[](std::size_t i) { return lanes[i]; }
    constexpr std::uint32_t operator[](std::size_t i) const { return lanes[i]; }
    friend constexpr bool operator==(const simd_uint2&, const simd_uint2&) = default;
};

// 3x3 matrix of three column vectors; the fourth lane of each column is 0.
struct alignas(16) simd_float3x3 {
    simd_float4 columns[3];
    constexpr simd_float4& operator[](std::size_t c) { return columns[c]; }
    constexpr const simd_float4& operator[](std::size_t c) const { return columns[c]; }
    friend constexpr bool operator==(const simd_float3x3&, const simd_float3x3&) = default;
};

static_assert(sizeof(simd_float4) == 16);
static_assert(sizeof(simd_float2) == 8);
static_assert(sizeof(simd_ushort4) == 8);
static_assert(sizeof(simd_uint2) == 8);
static_assert(sizeof(simd_float3x3) == 48);
