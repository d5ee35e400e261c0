# shellcheck shell=bash disable=SC2034
# Sourced by scripts/rig.sh: the rig machine's kernel and initramfs, kept in the cache folder.
#
# The kernel is Debian's (the package linux-image-amd64 depends on), fetched only with
# `apt-get download` and unpacked with dpkg-deb; of it the cache keeps the kernel image and the
# modules the machine loads. The initramfs holds busybox (static), those modules in dependency
# order and scripts/rig/init; it is rebuilt only when one of them changes.
#
# rig_prepare CACHE sets RIG_KERNEL, RIG_INITRD and RIG_KERNEL_RELEASE, or ends the script with
# status 69 and a plain reason when this machine cannot have them.

# The modules the machine needs; the dependencies they name come along.
RIG_MODULES=(virtio_pci 9pnet_virtio 9p overlay uhid hid-generic)

rig_unavailable() {
  echo "rig: this machine cannot run the rig: $*" >&2
  exit 69
}

# "PACKAGE VERSION": the kernel package linux-image-amd64 depends on, or nothing when apt knows
# none. KX_RIG_KERNEL_PACKAGE names another package.
rig_kernel_package() {
  local package=${KX_RIG_KERNEL_PACKAGE:-} version=""
  if [ -z "$package" ]; then
    read -r package version < <(apt-cache show --no-all-versions linux-image-amd64 2>/dev/null |
      sed -n 's/^Depends:.*\(linux-image-[0-9][^ ,]*\) *(= *\([^)]*\)).*/\1 \2/p;
               s/^Depends:.*\(linux-image-[0-9][^ ,]*\).*/\1/p' | head -n 1) || true
  fi
  [ -n "$package" ] || return 0
  if [ -z "$version" ]; then
    version=$(apt-cache show --no-all-versions "$package" 2>/dev/null |
      awk '/^Version:/ { print $2; exit }')
  fi
  [ -n "$version" ] && echo "$package $version"
  return 0
}

# Prints the module files (paths under the modules tree TREE) to load, dependencies first. A
# module's dependencies are the "depends=" entry of its .modinfo section (no kmod needed).
rig_module_order() {
  local tree=$1 path name wanted
  declare -A files=()
  declare -A seen=()
  while IFS= read -r path; do
    name=${path##*/}
    name=${name%%.ko*}
    files[${name//-/_}]=$path
  done < <(cd "$tree" && find . -name '*.ko*' | sed 's|^\./||')
  visit() {
    local module=${1//-/_} file dep
    [ -n "${seen[$module]:-}" ] && return 0
    seen[$module]=1
    file=${files[$module]:-}
    [ -n "$file" ] || rig_unavailable "the kernel has no module $module"
    for dep in $(tr '\0' '\n' <"$tree/$file" | sed -n 's/^depends=//p' | head -n 1 | tr ',' ' '); do
      visit "$dep"
    done
    echo "$file"
  }
  for wanted in "${RIG_MODULES[@]}"; do visit "$wanted"; done
}

# Fetches and unpacks the kernel package into CACHE/kernel-<package>_<version> (once).
rig_fetch_kernel() {
  local cache=$1 package version key unpacked
  read -r package version < <(rig_kernel_package) || true
  if [ -z "${package:-}" ]; then
    # No package lists (or no network for apt-cache's sake): a kernel fetched before will do.
    unpacked=$(ls -d "$cache"/kernel-linux-image-* 2>/dev/null | sort -V | tail -n 1)
    if [ -z "$unpacked" ] && [ -n "${KX_RIG_KERNEL_PACKAGE:-}" ]; then
      rig_unavailable "apt-cache knows no package $KX_RIG_KERNEL_PACKAGE"
    fi
    [ -n "$unpacked" ] ||
      rig_unavailable "apt-cache names no kernel package for linux-image-amd64 (run apt-get update)"
    echo "$unpacked"
    return
  fi
  key="${package}_${version//:/%3a}"
  unpacked="$cache/kernel-$key"
  if [ ! -f "$unpacked/complete" ]; then
    echo "rig: fetching $package $version with apt-get download" >&2
    local work
    work=$(mktemp -d "$cache/fetch.XXXXXX")
    if ! (cd "$work" && apt-get download "$package=$version") >"$work/apt.log" 2>&1; then
      cat "$work/apt.log" >&2
      rm -rf "$work"
      rig_unavailable "apt-get download $package failed"
    fi
    mkdir -p "$work/root"
    dpkg-deb -x "$work"/*.deb "$work/root" || { rm -rf "$work"; rig_unavailable "cannot unpack $package"; }
    local release tree
    release=$(ls "$work/root/lib/modules" | head -n 1)
    tree="$work/root/lib/modules/$release"
    rm -rf "$unpacked"
    mkdir -p "$unpacked/modules"
    cp "$work/root/boot/vmlinuz-$release" "$unpacked/vmlinuz"
    echo "$release" >"$unpacked/release"
    local module order
    order=$(rig_module_order "$tree") || { rm -rf "$work"; exit 69; }
    for module in $order; do
      # Compressed modules would need the kernel's decompressor; Debian 12's are plain.
      case $module in *.ko) ;; *) rm -rf "$work"; rig_unavailable "module $module is compressed" ;; esac
      mkdir -p "$unpacked/modules/$(dirname "$module")"
      cp "$tree/$module" "$unpacked/modules/$module"
    done
    echo "$order" >"$unpacked/modules.order"
    rm -rf "$work"
    touch "$unpacked/complete"
  fi
  echo "$unpacked"
}

# Builds CACHE/initrd-<release>-<hash>.gz from busybox, the modules and the init script.
rig_build_initrd() {
  local cache=$1 kernel=$2 here busybox
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  busybox=$(command -v busybox || true)
  [ -n "$busybox" ] || rig_unavailable "busybox is missing (scripts/install-deps.sh --rig installs busybox-static)"
  if ldd "$busybox" >/dev/null 2>&1; then
    rig_unavailable "$busybox is not the static busybox (scripts/install-deps.sh --rig installs busybox-static)"
  fi
  local order hash initrd
  order=$(cat "$kernel/modules.order")
  hash=$( { cat "$here/init" "$busybox"; echo "$order"; cat "$kernel/release"; } | sha256sum | cut -c1-16)
  initrd="$cache/initrd-$(cat "$kernel/release")-$hash.gz"
  if [ ! -f "$initrd" ]; then
    echo "rig: building the initramfs" >&2
    local staging
    staging=$(mktemp -d "$cache/initrd.XXXXXX")
    mkdir -p "$staging/bin" "$staging/modules" "$staging/proc" "$staging/sys" "$staging/dev"
    cp "$busybox" "$staging/bin/busybox"
    cp "$here/init" "$staging/init"
    chmod 0755 "$staging/init" "$staging/bin/busybox"
    local module
    : >"$staging/modules.order"
    for module in $order; do
      cp "$kernel/modules/$module" "$staging/modules/${module##*/}"
      echo "${module##*/}" >>"$staging/modules.order"
    done
    (cd "$staging" && find . | LC_ALL=C sort | cpio --quiet -o -H newc | gzip -1) >"$initrd.tmp"
    mv "$initrd.tmp" "$initrd"
    rm -rf "$staging"
  fi
  echo "$initrd"
}

rig_prepare() {
  local cache=$1 kernel
  mkdir -p "$cache"
  command -v apt-get >/dev/null || rig_unavailable "apt-get is missing"
  command -v cpio >/dev/null || rig_unavailable "cpio is missing (scripts/install-deps.sh --rig installs it)"
  exec 9>"$cache/.lock"
  flock 9
  kernel=$(rig_fetch_kernel "$cache") || exit $?
  RIG_INITRD=$(rig_build_initrd "$cache" "$kernel") || exit $?
  flock -u 9
  exec 9>&-
  RIG_KERNEL="$kernel/vmlinuz"
  RIG_KERNEL_RELEASE=$(cat "$kernel/release")
}
