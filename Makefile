# The two set-up commands of a fresh machine: `make demo` and `make test`.
# Both install what they need first. `make package` builds the Debian packages from an
# optimised build of what they install (no tests, no benchmarks), into build/package.

.PHONY: demo test bootstrap package

bootstrap:
	scripts/bootstrap

demo: bootstrap
	cmake --preset release
	cmake --build --preset release
	scripts/demo build/release

test: bootstrap
	cmake --preset default
	cmake --build --preset default
	ctest --preset default

package: bootstrap
	cmake --preset package
	cmake --build --preset package
	cd build/package && cpack -G DEB
