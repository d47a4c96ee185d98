/** The engine's WebAssembly, embedded: for pages opened from disk, where nothing may be fetched. */
export declare function wasmBytes(): Uint8Array;
