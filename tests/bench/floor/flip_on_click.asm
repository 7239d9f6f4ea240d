; A DOS program that answers a mouse click at once, the way a game should:
; it polls the mouse driver for presses of the left button since it last
; asked (INT 33h, function 05h: a press and its release between two looks
; still count) and fills the mode 13h screen with the next colour. Escape
; ends it. Built with nasm -f bin into a .COM file; tests/bench/report.sh
; times the click to the first changed pixel in the DOS emulator with it,
; beside the game.
        org 100h
        mov ax, 0013h           ; 320 x 200, 256 colours
        int 10h
        mov ax, 0A000h
        mov es, ax
        xor ax, ax              ; the mouse driver, reset
        int 33h
next:   mov ah, 01h             ; a key waiting?
        int 16h
        jz look
        mov ah, 00h
        int 16h
        cmp al, 1Bh             ; Escape
        je done
look:   mov ax, 0005h           ; presses of the left button since the last look
        xor bx, bx
        int 33h
        test bx, bx
        jz next
        mov al, [colour]
        inc byte [colour]
        xor di, di
        mov cx, 64000
        rep stosb
        jmp next
done:   mov ax, 0003h           ; back to text mode and to DOS
        int 10h
        mov ax, 4C00h
        int 21h
colour: db 1
