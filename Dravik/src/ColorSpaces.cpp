/*
 * Computes a least-squares pseudoinverse through the normal equations: it forms the 3x3 product of
 * the transposed input with the input, inverts that, and multiplies the inverse by each input row.
 */
#include <Dravik/DVKRawDevelop.h>

#include <cmath>

void colorspaces_pseudoinverse(float (*in)[3], float (*out)[3], int size) {
    if (size < 1) return;

    // The left half holds the product, the right half starts as the identity and ends as the
    // inverse.
    float work[3][6] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < size; ++k) work[i][j] = std::fmaf(in[k][i], in[k][j], work[i][j]);
        work[i][i + 3] = 1;
    }

    // Gauss-Jordan without pivot exchange; a singular input yields non-finite values.
    for (int i = 0; i < 3; ++i) {
        const float pivot = work[i][i];
        for (int j = 0; j < 6; ++j) work[i][j] /= pivot;
        for (int k = 0; k < 3; ++k) {
            if (k == i) continue;
            // Copied first, because the loop overwrites work[k][i] when j reaches i.
            const float factor = work[k][i];
            for (int j = 0; j < 6; ++j) work[k][j] = std::fmaf(-work[i][j], factor, work[k][j]);
        }
    }

    for (int k = 0; k < size; ++k)
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int m = 0; m < 3; ++m) sum = std::fmaf(work[j][m + 3], in[k][m], sum);
            out[k][j] = sum;
        }
}
