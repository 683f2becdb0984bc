// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

// HashMany hashes each message on its own into size bytes of output (the digest size of a
// fixed-output instance, any positive length of an extendable one), several at once on the
// library's multi-message kernels. Either every output is made or, on a refused argument (a
// tree instance: ErrMode; a wrong size: ErrLength), none is.
func HashMany(instance Instance, messages [][]byte, size int) ([][]byte, error) {
	if size <= 0 {
		return nil, ErrLength
	}
	out := make([]byte, len(messages)*size)
	if len(messages) == 0 {
		if err := hashFour(instance, nil, nil, size); err != nil {
			return nil, err
		}
	}
	for i := 0; i < len(messages); i += 4 {
		end := i + 4
		if end > len(messages) {
			end = len(messages)
		}
		if err := hashFour(instance, messages[i:end], out[i*size:], size); err != nil {
			return nil, err
		}
	}
	digests := make([][]byte, len(messages))
	for i := range digests {
		digests[i] = out[i*size : (i+1)*size : (i+1)*size]
	}
	return digests, nil
}
