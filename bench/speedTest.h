// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The speed test of the benchmark programs: two timed runs of CryptHash on a fixed byte pattern.
#pragma once

// Prints the banner, the digest length and the reports of the two runs (1000-byte message a
// million times, 10^8-byte message ten times). Returns 0 when both runs succeeded and 1 when any
// failed (digest buffer too small, no memory for the message, or CryptHash refused a call).
int speedTest(int hashbitlen);
