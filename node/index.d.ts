// Types of the crypthash package: node:crypto's interface to the six instances.
/// <reference types="node" />
import { Transform, TransformOptions } from 'node:stream';
import { BinaryToTextEncoding, Encoding, KeyObject } from 'node:crypto';

export type Algorithm = 'sponge384' | 'sponge512' | 'fsponge768' | 'fsponge1024' | 'xof128' | 'xof160';
export type Data = string | NodeJS.ArrayBufferView;
export type OutputEncoding = BinaryToTextEncoding | 'latin1' | 'binary' | 'utf8' | 'buffer';

export interface HashOptions extends TransformOptions {
  /** Output bytes of xof128 and xof160 (64 when not given); a fixed-output instance takes only its
   *  own digest size. */
  outputLength?: number;
}

/** A hash in progress; also a Transform stream that emits the digest when its input ends. */
export class Hash extends Transform {
  private constructor();
  update(data: string, inputEncoding: Encoding): this;
  update(data: Data): this;
  digest(): Buffer;
  digest(encoding: 'buffer'): Buffer;
  digest(encoding: BinaryToTextEncoding | 'latin1' | 'binary' | 'utf8'): string;
  /** An independent hash with the bytes taken so far; outputLength may change for xof. */
  copy(options?: HashOptions): Hash;
}

/** An HMAC in progress over a fixed-output instance; also a Transform stream. */
export class Hmac extends Transform {
  private constructor();
  update(data: string, inputEncoding: Encoding): this;
  update(data: Data): this;
  /** The MAC; a second call gives an empty result, as node:crypto's Hmac does. */
  digest(): Buffer;
  digest(encoding: 'buffer'): Buffer;
  digest(encoding: BinaryToTextEncoding | 'latin1' | 'binary' | 'utf8'): string;
}

export interface OneShotOptions {
  outputEncoding?: OutputEncoding;
  outputLength?: number;
}

export interface AsyncOptions {
  outputLength?: number;
  /** Digests as strings in this encoding instead of Buffers. */
  encoding?: OutputEncoding;
}

export function createHash(algorithm: Algorithm | string, options?: HashOptions): Hash;
export function createHmac(algorithm: Algorithm | string,
                           key: string | NodeJS.ArrayBufferView | ArrayBuffer | KeyObject,
                           options?: TransformOptions & { encoding?: Encoding }): Hmac;

/** One shot, hex by default, as node:crypto's hash(). */
export function hash(algorithm: Algorithm | string, data: Data): string;
export function hash(algorithm: Algorithm | string, data: Data, outputEncoding: 'buffer'): Buffer;
export function hash(algorithm: Algorithm | string, data: Data,
                     outputEncoding: BinaryToTextEncoding | 'latin1' | 'binary' | 'utf8'): string;
export function hash(algorithm: Algorithm | string, data: Data,
                     options: OneShotOptions & { outputEncoding: 'buffer' }): Buffer;
export function hash(algorithm: Algorithm | string, data: Data, options: OneShotOptions): string;

/** The digest of a file, read and hashed off the event loop. */
export function hashFile(algorithm: Algorithm | string, path: string | Buffer | URL,
                         options?: AsyncOptions & { encoding?: undefined | 'buffer' }): Promise<Buffer>;
export function hashFile(algorithm: Algorithm | string, path: string | Buffer | URL,
                         options: AsyncOptions): Promise<string>;

/** The digest of each message, as one hash() each; off the event loop with the native addon. */
export function hashMany(algorithm: Algorithm | string, messages: readonly NodeJS.ArrayBufferView[],
                         options?: AsyncOptions & { encoding?: undefined | 'buffer' }): Promise<Buffer[]>;
export function hashMany(algorithm: Algorithm | string, messages: readonly NodeJS.ArrayBufferView[],
                         options: AsyncOptions): Promise<string[]>;

/** The instances' names. */
export function getHashes(): Algorithm[];
/** The kernel in use ("avx2", "neon", "simd128", "portable", ...). */
export function kernel(): string;
/** Every kernel of this build, fastest first. */
export function kernels(): string[];
/** Runs on the named kernel from now on (null: the automatic choice). Throws with code
 *  ERR_CRYPTHASH_KERNEL for an unknown name, ERR_CRYPTHASH_UNSUPPORTED for one this machine
 *  cannot run. */
export function useKernel(name: string | null): void;
/** Which code the package runs: the native addon or the WebAssembly module. */
export const backend: 'native' | 'wasm';
