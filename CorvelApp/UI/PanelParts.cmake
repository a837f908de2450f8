# The panel's closed content, side bubble and alert banner (Quelby.PanelParts) are defined here.
