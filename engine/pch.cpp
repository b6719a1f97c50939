// The object file that makes the shared precompiled header; it holds no code.
