# Aliases of the README's two commands, ./run and ./test, and of the package build.
WERROR ?= OFF

.PHONY: run test package clean

run:
	WERROR=$(WERROR) ./run

test:
	WERROR=$(WERROR) ./test

package:
	scripts/package.sh

clean:
	rm -rf build build-asan build-cli build-fuzz
