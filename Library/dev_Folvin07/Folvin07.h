// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Folvin07 part writes or reads.
#ifndef FOLVIN07_H
#define FOLVIN07_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
// C51 generated code uses DPL and DPH itself for xdata and code accesses, so a value that C source
// puts here can be gone after the next statement.
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
// The 8051 can address single bits only in registers whose address divides by eight. 0xA8 does,
// which is what lets EA be declared below as bit 7, at bit address 0xA8 + 7 = 0xAF.
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
// The peripheral addresses climb by one but step over those held by core registers: 0x86 is
// followed by 0x88 because PCON has 0x87. A new entry needs an address that no other line uses, or
// two names will reach the same register.
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P1DB    = 0x8C;
sfr P3IO    = 0x8D;
sfr P3PU    = 0x8E;
sfr P3OD    = 0x8F;
sfr P3DB    = 0x91;
sfr PSR2    = 0x92;
sfr PSR3    = 0x93;
sfr PCI     = 0x94;
sfr SCCR    = 0x95;
sfr ADCM    = 0x96;
sfr ADCM1   = 0x97;
sfr ADCRH   = 0x98;
sfr ADCRL   = 0x99;
sfr IE1     = 0x9A;
sfr IE2     = 0x9B;
sfr IE3     = 0x9C;
sfr BCCR    = 0x9D;
sfr BODR    = 0x9E;
sfr BUZCR   = 0x9F;
sfr BUZDR   = 0xA1;
sfr CIEDGE  = 0xA2;
sfr CIPOLA  = 0xA3;
sfr CIBOTH  = 0xA4;
sfr CIFLAG  = 0xA5;
sfr CIENAB  = 0xA6;
sfr EIEDGE  = 0xA7;
sfr EIPOLA  = 0xA9;
sfr EIBOTH  = 0xAA;
sfr EIFLAG  = 0xAB;
sfr EIENAB  = 0xAC;
sfr UCTRL1  = 0xAD;
sfr UCTRL2  = 0xAE;
sfr UCTRL3  = 0xAF;
sfr UBAUD   = 0xB1;
sfr USTAT   = 0xB2;
sfr UDATA   = 0xB3;
sfr I2CSCLLR= 0xB4;
sfr I2CSCLHR= 0xB5;
sfr I2CSAR  = 0xB6;
sfr I2CSAR1 = 0xB7;
sfr I2CMR   = 0xB8;
sfr PPGCR   = 0xB9;
sfr PPGCR1  = 0xBA;
sfr PPGPWMDH= 0xBB;
sfr PPGPWMDL= 0xBC;
sfr PPGPWMPH= 0xBD;
sfr PPGPWMPL= 0xBE;
sfr PPGPMXH = 0xBF;
sfr PPGPMXL = 0xC0;
sfr WDTR    = 0xC1;
sfr WDTMR   = 0xC2;
sfr T0CR    = 0xC3;
sfr T0CR1   = 0xC4;
sfr T0DRH   = 0xC5;
sfr T0DRL   = 0xC6;
sfr PWM0PRH = 0xC7;
sfr PWM0PRL = 0xC8;
sfr PWM0DRH = 0xC9;
sfr PWM0DRL = 0xCA;
sfr T1CR    = 0xCB;
sfr T1CR1   = 0xCC;
sfr T1DRH   = 0xCD;
sfr T1DRL   = 0xCE;
sfr PWM1PRH = 0xCF;
// The pair is split, 0xCF for the high byte and 0xD1 for the low one, because PSW sits at 0xD0.
// Each half has to be accessed by its own name.
sfr PWM1PRL = 0xD1;
sfr PWM1DRH = 0xD2;
sfr PWM1DRL = 0xD3;
sfr T2CR    = 0xD4;
sfr T2CR1   = 0xD5;
sfr T2DRH   = 0xD6;
sfr T2DRL   = 0xD7;
sfr PWM2PRH = 0xD8;
sfr PWM2PRL = 0xD9;
sfr PWM2DRH = 0xDA;
sfr PWM2DRL = 0xDB;
sfr T3CR    = 0xDC;
sfr T3CR1   = 0xDD;
sfr T3DRH   = 0xDE;
sfr T3DRL   = 0xDF;
sfr PWM3PRH = 0xE1;
sfr PWM3PRL = 0xE2;
sfr PWM3DRH = 0xE3;
sfr PWM3DRL = 0xE4;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Sets EA whatever its state was before cli(), so an inner cli()/sei() pair turns interrupts back
// on while an outer one is still open.
#define sei()   EA = 1

#endif
