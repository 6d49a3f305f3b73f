# SPDX-License-Identifier: Apache-2.0
# include $(CLEAR_VARS): forgets the previous module's LOCAL_* settings;
# LOCAL_PATH stays.
$(foreach ndk_local,$(filter-out LOCAL_PATH,$(filter LOCAL_%,$(.VARIABLES))),$(eval $(ndk_local) :=))
