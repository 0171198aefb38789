# The two set-up commands of a fresh machine: `make demo` and `make test`.
# Both install what they need first. `make package` builds the Debian package from the
# release build (the one `make demo` makes), into build/release.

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
	cmake --preset release
	cmake --build --preset release
	cd build/release && cpack -G DEB
