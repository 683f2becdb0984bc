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

/** Loads the module; resolves to the kernel in use ('simd128' or 'portable'). */
export function init(options?: InitOptions): Promise<string>;

export interface HashOptions {
  /** Output bytes of xof128 and xof160 (64 when not given). */
  outputLength?: number;
}

export interface Hash {
  update(data: Data): this;
  digest(): Uint8Array;
  digest(encoding: 'buffer'): Uint8Array;
  digest(encoding: 'hex' | 'base64'): string;
  /** An independent hash with the bytes taken so far. */
  copy(): Hash;
}

export function createHash(name: string, options?: HashOptions): Hash;
export function hash(name: string, data: Data, encoding?: 'buffer', options?: HashOptions): Uint8Array;
export function hash(name: string, data: Data, encoding: 'hex' | 'base64', options?: HashOptions): string;
/** The instances' names. */
export function getHashes(): string[];
/** The kernel in use. */
export function kernel(): string;
