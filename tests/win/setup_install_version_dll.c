/* A DLL that only carries a version resource, for the version-conflict tests. */
int parvane_version_dll_marker(void) { return 1; }
