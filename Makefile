# The two set-up commands of a fresh machine: `make demo` and `make test`.
# Both install what they need first.

.PHONY: demo test bootstrap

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
