# SPDX-License-Identifier: Apache-2.0
# include $(BUILD_SHARED_LIBRARY): compile and link the module described by
# the LOCAL_* variables into lib$(LOCAL_MODULE).so for TARGET_ARCH_ABI, and
# copy it to $(NDK_LIBS_OUT)/<abi>/. Every value is taken now, as the next
# module or ABI reuses the variables.
ifeq ($(strip $(LOCAL_MODULE)),)
  $(error $(LOCAL_PATH): LOCAL_MODULE is not set)
endif
ndk_module := $(LOCAL_MODULE)
ndk_mode := $(or $(LOCAL_ARM_MODE),thumb)
ifeq ($(filter thumb arm,$(ndk_mode)),)
  $(error $(ndk_module): LOCAL_ARM_MODE '$(ndk_mode)' is neither thumb nor arm)
endif
ndk_arm_neon := $(or $(LOCAL_ARM_NEON),true)
ifeq ($(filter true false,$(ndk_arm_neon)),)
  $(error $(ndk_module): LOCAL_ARM_NEON '$(ndk_arm_neon)' is neither true nor false)
endif
ndk_target := $(ndk_abi_target)
ndk_module_abi_cflags := $(ndk_abi_cflags)
ndk_module_ldflags := $(ndk_abi_ldflags)
ndk_module_ldlibs := $(ndk_abi_ldlibs)
ndk_cflags := $(APP_CFLAGS) $(LOCAL_CFLAGS)
ndk_cppflags := $(APP_CPPFLAGS) $(LOCAL_CPPFLAGS) $(LOCAL_CXXFLAGS)
ndk_includes := $(addprefix -I,$(LOCAL_C_INCLUDES) $(LOCAL_PATH))
ndk_cpp_extensions := $(or $(LOCAL_CPP_EXTENSION),.cpp)
ndk_objs_dir := $(ndk_out)/local/$(ndk_abi)/objs/$(ndk_module)
ndk_stubs := $(ndk_sysroot)/.stubs-$(ndk_target)
ndk_library := $(ndk_out)/local/$(ndk_abi)/lib$(ndk_module).so
ndk_extra_deps := $(LOCAL_ADDITIONAL_DEPENDENCIES)
ndk_objs :=

# One source: name[.arm][.neon]; .arm builds it in ARM state, .neon with NEON.
define ndk-compile
ndk_src := $1
ndk_src_mode := $(ndk_mode)
ndk_src_neon :=
ifneq ($$(filter %.neon,$$(ndk_src)),)
  ndk_src := $$(patsubst %.neon,%,$$(ndk_src))
  ndk_src_neon := $$(abi.$(ndk_abi).neon_cflags)
endif
ifneq ($$(filter %.arm,$$(ndk_src)),)
  ndk_src := $$(patsubst %.arm,%,$$(ndk_src))
  ndk_src_mode := arm
endif
ndk_src_path := $$(if $$(filter /%,$$(ndk_src)),$$(ndk_src),$(LOCAL_PATH)/$$(ndk_src))
ndk_obj := $(ndk_objs_dir)/$$(basename $$(ndk_src)).o
ndk_objs += $$(ndk_obj)
ifneq ($$(filter $(ndk_cpp_extensions),$$(suffix $$(ndk_src))),)
  ndk_compiler := clang++
  ndk_lang_flags := $(ndk_cppflags)
  ndk_what := Compile++
else ifeq ($$(suffix $$(ndk_src)),.c)
  ndk_compiler := clang
  ndk_lang_flags :=
  ndk_what := Compile
else
  $$(error $(ndk_module): cannot compile $$(ndk_src))
endif
# As in ndk-build, the state's flags and optimisation level come before the
# module's own flags, which may override them.
ndk_src_level := $$(if $$(filter release,$(APP_OPTIM)),$$(call ndk_release_cflags,$$(ndk_src_mode)),$(ndk.debug_cflags))
$$(eval $$(call ndk-compile-rule,$$(ndk_obj),$$(ndk_src_path),$$(ndk_compiler) --target=$(ndk_target) \
  $(ndk_module_abi_cflags) $$(call ndk_mode_cflags,$$(ndk_src_mode)) $$(ndk_src_level) $$(ndk_src_neon) \
  $(ndk_cflags) $$(ndk_lang_flags) $(ndk_includes),$$(ndk_what)))
endef

define ndk-compile-rule
$1: $2 $(ndk_extra_deps)
	$(ndk_say) "[$(ndk_abi)] $4 $(if $(filter Compile++,$4),,  )  : $(ndk_module) <= $(notdir $2)"
	$(ndk_quiet)mkdir -p $$(@D)
	$(ndk_quiet)$3 -MMD -MP -MF $1.d -c $2 -o $1
-include $1.d
endef
$(foreach ndk_source,$(LOCAL_SRC_FILES),$(eval $(call ndk-compile,$(ndk_source))))

# The stub platform libraries, once per target and API level.
define ndk-stubs-rule
$(ndk_stubs): $(ndk_stubs_dir)/generate.sh $(wildcard $(ndk_stubs_dir)/lib*.txt $(ndk_stubs_dir)/crt*.c)
	$(ndk_say) "[$(ndk_abi)] Stubs        : $(ndk_target)"
	$(ndk_quiet)bash $(ndk_stubs_dir)/generate.sh --target $(ndk_target) --sysroot $(ndk_sysroot)
	$(ndk_quiet)touch $$@
endef
ifeq ($(filter $(ndk_stubs),$(ndk_stub_rules)),)
  $(eval $(ndk-stubs-rule))
  ndk_stub_rules += $(ndk_stubs)
endif

# Link and install rules, with this module's values written into them.
define ndk-link-rules
$(ndk_library): $(ndk_objs) $(ndk_stubs) $(ndk_extra_deps)
	$(ndk_say) "[$(ndk_abi)] SharedLibrary: lib$(ndk_module).so"
	$(ndk_quiet)clang++ --target=$(ndk_target) --sysroot=$(ndk_sysroot) -shared -Wl,-soname,lib$(ndk_module).so \
	  $(ndk_module_ldflags) $(APP_LDFLAGS) $(LOCAL_LDFLAGS) $(ndk_objs) $(LOCAL_LDLIBS) $(ndk_module_ldlibs) -o $$@

$(ndk_libs_out)/$(ndk_abi)/lib$(ndk_module).so: $(ndk_library)
	$(ndk_say) "[$(ndk_abi)] Install      : lib$(ndk_module).so => $$@"
	$(ndk_quiet)mkdir -p $$(@D) && cp -f $$< $$@
endef
$(eval $(ndk-link-rules))
ndk_installed += $(ndk_libs_out)/$(ndk_abi)/lib$(ndk_module).so
