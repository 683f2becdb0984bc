// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

'use strict';
// The argument rules that the Node.js interface (lib/api.js) and the browser module share, with
// node:crypto's error codes: instance names, output lengths, the errors. No Node.js dependency:
// the browser module imports this file as checks.mjs (node/browser/to_es_module.cmake).

function codedError(Kind, code, message) {
  const error = new Kind(message);
  error.code = code;
  return error;
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'object' || typeof value === 'function') {
    const name = value.constructor && value.constructor.name;
    return name ? `an instance of ${name}` : typeof value;
  }
  return `type ${typeof value} (${String(value).slice(0, 20)})`;
}

function invalidType(name, expected, value) {
  return codedError(TypeError, 'ERR_INVALID_ARG_TYPE',
                    `The "${name}" argument must be ${expected}. Received ${describe(value)}`);
}

function finalized() {
  return codedError(Error, 'ERR_CRYPTO_HASH_FINALIZED', 'Digest already called');
}

function unknownEncoding(encoding) {
  return codedError(TypeError, 'ERR_UNKNOWN_ENCODING', `Unknown encoding: ${encoding}`);
}

// lookup(algorithm) over the backend's instances: the instance (with its index) of that name in
// any case, as node:crypto takes 'SHA512'; the names themselves are lowercase.
function instanceLookup(instances) {
  const byName = new Map();
  instances.forEach((instance, index) => {
    byName.set(instance.name.toLowerCase(), Object.freeze({ ...instance, index }));
  });
  const names = instances.map((instance) => instance.name).join(', ');
  return (algorithm) => {
    if (typeof algorithm !== 'string') throw invalidType('algorithm', 'of type string', algorithm);
    const inst = byName.get(algorithm.toLowerCase());
    if (inst === undefined) {
      throw codedError(Error, 'ERR_CRYPTO_INVALID_DIGEST',
                       `Invalid digest: ${algorithm} (choose from ${names})`);
    }
    return inst;
  };
}

// The output length of an instance under options: options.outputLength (at most max) for
// extendable output, else the length the backend's library gives (the digest size, or its
// default of extendable output).
function outputLengthOf(inst, options, max) {
  if (options !== undefined && (options === null || typeof options !== 'object')) {
    throw invalidType('options', 'of type object', options);
  }
  const asked = options === undefined ? undefined : options.outputLength;
  if (asked === undefined) return inst.defaultLength;
  if (typeof asked !== 'number') throw invalidType('options.outputLength', 'of type number', asked);
  if (!Number.isSafeInteger(asked) || asked < 0 || asked > max) {
    throw codedError(RangeError, 'ERR_OUT_OF_RANGE',
                     `The value of "options.outputLength" is out of range. It must be an integer ` +
                     `>= 0 and <= ${max}. Received ${asked}`);
  }
  if (!inst.extendable && asked !== inst.digestSize) {
    throw codedError(Error, 'ERR_CRYPTO_INVALID_DIGEST_LENGTH',
                     `${inst.name} has a fixed output of ${inst.digestSize} bytes, not ${asked}: ` +
                     `outputLength applies to extendable output only`);
  }
  return asked;
}

// The customization string of a tree instance under options: undefined when options name none,
// else its bytes (bytesOf turns a string or a view into bytes), at most max of them. Any other
// instance takes none.
function customizationOf(inst, options, bytesOf, max) {
  const value = options === undefined || options === null ? undefined : options.customization;
  if (value === undefined) return undefined;
  if (!inst.tree) {
    throw codedError(TypeError, 'ERR_INVALID_ARG_VALUE',
                     `The property 'options.customization' is invalid. Received ${describe(value)}: ` +
                     `${inst.name} takes no customization string (the tree instances do)`);
  }
  let bytes;
  if (value instanceof ArrayBuffer) {
    bytes = new Uint8Array(value);
  } else if (typeof value === 'string' || ArrayBuffer.isView(value)) {
    bytes = bytesOf(value);
  } else {
    throw invalidType('options.customization', 'of type string or an instance of Buffer, ' +
                      'TypedArray, DataView or ArrayBuffer', value);
  }
  if (bytes.length > max) {
    throw codedError(RangeError, 'ERR_OUT_OF_RANGE',
                     `The value of "options.customization" is out of range. It must be at most ` +
                     `${max} bytes. Received ${bytes.length} bytes`);
  }
  return bytes;
}

// Whether two customization strings (undefined for none) are the same bytes.
function sameCustomization(a, b) {
  const x = a || new Uint8Array(0);
  const y = b || new Uint8Array(0);
  return x.length === y.length && x.every((byte, i) => byte === y[i]);
}

// HMAC takes the fixed-output instances alone.
function checkMacInstance(inst, algorithm) {
  if (inst.extendable) {
    throw codedError(Error, 'ERR_CRYPTO_INVALID_DIGEST',
                     `Invalid digest: ${algorithm} (HMAC takes a fixed-output instance)`);
  }
}

module.exports = {
  codedError, invalidType, finalized, unknownEncoding, instanceLookup,
  outputLengthOf, checkMacInstance, customizationOf, sameCustomization,
};
