// The content of the window layouts dialog, as resource text: the list of
// layouts with its buttons and menu, the structure and animation tabs, and
// the row of buttons below.
#include "docking/window_workspaces.h"

namespace qv {

// Holds the window layouts dialog as one block of text in which tab depth gives the nesting, so a
// widget belongs to the nearest line above it that is indented one tab less. The root stacks two
// parts: the working area, with the layout list above a tab container, and the row of buttons
// below. Widgets that code has to reach carry an id, and the menu entries carry ids of their own,
// except the "-" entry, which has none. The text only describes the dialog; no behaviour is
// attached here.
const char* const WindowWorkspaces::kLayoutText = R"(

WindowInfo
	title Window Layouts
QVBoxLayout
	axis y
	css-class padding
	spacing 10
	parent-background 1
	QVBoxLayout
		axis y
		drag-resize adaptive
		spacing 10
		QVBoxLayout
			cross-axis-size available
			ignore-child-max 0
			spacing 10
			css-class QVBox
			QVBoxLayout
				css-class border
				QVListView
					id layouts_list
					scroll-axis-y
						scrollbar auto
						align start
						adapt-content grow
						adapt-to-content
			QVBoxLayout
				axis y
				main-axis-align start
				cross-axis-size available
				ignore-child-max 1
				gravity right top bottom
				spacing 5
				QVButton
					id move_up_button
					auto-repeat 1
					QVIcon
						css-class: "arrow up"
				QVButton
					id move_down_button
					auto-repeat 1
					QVIcon
						css-class: "arrow down"
				QVBoxLayout
					main-axis-align end
					axis y
					cross-axis-size available
					QVMenuButton
						css-class QVButton
						id menu_button
						text: "..."
						items
							item: text: "Save to File ...", id: "save_layouts"
							item: text: "Load from File ...", id: "load_layouts"
							item: text: "-"
							item: text: "Shuffle", id: "shuffle_layouts"

		QVTabContainer
			gravity all
			text-direction horizontal
			align bottom
			value 1
			lp
				pref-height: 200
				pref-width: 700
			visibility visible
			root
				spacing 0
			content
				css-class QVBox
			QVBoxLayout
				tab-title Structure
				drag-resize adaptive
				QVBoxLayout
					axis y
					cross-axis-align start
					QVLabel
						text Layout
					QVBoxLayout
						css-class border
						QVListView
							gravity all
							id layout_tree
							tree 1
							lp
								pref-height 200
				QVBoxLayout
					axis y
					cross-axis-align start
					QVLabel
						text Save Structure
					QVBoxLayout
						css-class border
						QVListView
							gravity all
							id save_tree
							tree 1
							lp
								pref-height 200
							show-header 1
			QVBoxLayout
				tab-title Animation
				QVBoxLayout
					css-class padding
					axis y
					QVListBox
						row-spacing 15
						skin
						scroll-axis-x
							scrollbar off
							align start
							adapt-content grow
							adapt-to-content
						scroll-axis-y
							scrollbar off
							align start
							adapt-content grow
							adapt-to-content
						column-spacing 15
						QVListRow
							QVLabel
								text Time Scale
								text-align left
							QVNumberEditSlider
								gravity left right top
								id anim_scale_slider
								clamp
									min 0.000000
									max 10.000000
								value 1
								lp
									column-span 0
						QVListRow
							QVLabel
								text Expansion
								text-align left
							QVEasingSelect
								id expand_easing
								lp: pref-width: 150
							QVNumberEditSlider
								gravity left right top
								id expand_slider
								clamp
									min 0.100000
									max 3.0
								value 0.600000
						QVListRow
							QVLabel
								text Contraction
								text-align left
							QVEasingSelect
								id contract_easing
								lp: pref-width: 150
							QVNumberEditSlider
								gravity left right top
								id contract_slider
								clamp
									min 0.100000
									max 3.0
								value 0.600000

	QVBoxLayout
		css-class: "QVMessageDialog button-layout"
		main-axis-align start
		QVButton
			css-class dialog-btn
			text Rename
			id rename_button
		QVButton
			css-class dialog-btn
			text Delete
			id delete_button
		QVButton
			css-class dialog-btn
			text Apply Layout
			id apply_layout_button
		QVCheckBox
			text Auto-Apply Layouts
			id auto_apply_checkbox
		QVBoxLayout
			css-class: "QVMessageDialog button-layout"
			main-axis-align end
			lp
				pref-width 250
			QVButton
				css-class dialog-btn
				text Save Current
				id save_layout_button
			QVButton
				css-class dialog-btn
				text Close
				id close_button

)";

} // namespace qv
