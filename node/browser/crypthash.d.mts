// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Types of the browser module (crypthash/browser): the hashes on the WebAssembly module, in any
// engine with ES modules and WebAssembly; no Node.js types needed.
export type Data = string | ArrayBuffer | ArrayBufferView;

export interface InitOptions {
  /** Where to fetch the module from (by default the package's ../wasm/ module the engine runs). */
  url?: string | URL;
  /** The module's bytes, or the compiled module, instead of fetching it. */
  bytes?: ArrayBuffer | ArrayBufferView;
  module?: WebAssembly.Module;
  /** true: the SIMD128 module (an Error where the engine lacks SIMD128); false: the portable one. */
  simd?: boolean;
}

/** Loads the module; resolves to the kernel in use ('wasm128' or 'portable'). */
export function init(options?: InitOptions): Promise<string>;

export interface HashOptions {
  /** Output bytes of an extendable-output instance (the library's default length when not
   *  given); a fixed-output instance takes only its own digest size. */
  outputLength?: number;
  /** A tree instance's customization string (a string is UTF-8), at most 256 bytes; none by
   *  default. Any other instance takes none. */
  customization?: Data;
}

/** Strings are UTF-8: 'utf8' (or none) is the one input encoding. */
export type InputEncoding = 'utf8' | 'utf-8';
export type OutputEncoding = 'hex' | 'base64' | 'buffer';

export interface Hash {
  update(data: Data, inputEncoding?: InputEncoding): this;
  digest(): Uint8Array;
  digest(encoding: 'buffer'): Uint8Array;
  digest(encoding: 'hex' | 'base64'): string;
  /** An independent hash with the bytes taken so far; outputLength may change for extendable
   *  output; the customization string stays. */
  copy(options?: HashOptions): Hash;
}

export interface Hmac {
  update(data: Data, inputEncoding?: InputEncoding): this;
  /** The MAC; a second call gives an empty result, as node:crypto's Hmac does. */
  digest(): Uint8Array;
  digest(encoding: 'buffer'): Uint8Array;
  digest(encoding: 'hex' | 'base64'): string;
}

export interface OneShotOptions extends HashOptions {
  outputEncoding?: OutputEncoding;
}

/** Instance names are taken in any case; getHashes() lists them in lowercase. Errors carry
 *  node:crypto's codes (ERR_CRYPTO_INVALID_DIGEST, ERR_INVALID_ARG_TYPE, ...). */
export function createHash(name: string, options?: HashOptions): Hash;
/** An HMAC over a fixed-output instance; a string key is UTF-8. */
export function createHmac(name: string, key: Data): Hmac;
/** One shot, hex by default, as node:crypto's hash(). */
export function hash(name: string, data: Data, encoding?: 'hex' | 'base64', options?: HashOptions): string;
export function hash(name: string, data: Data, encoding: 'buffer', options?: HashOptions): Uint8Array;
export function hash(name: string, data: Data, options: OneShotOptions & { outputEncoding: 'buffer' }): Uint8Array;
export function hash(name: string, data: Data, options: OneShotOptions): string;
/** The instances' names. */
export function getHashes(): string[];
/** The kernel in use. */
export function kernel(): string;
